#!/usr/bin/env python3
"""Writes the demonstration data, database/sqlite/4.sql and database/postgres/4.sql.

Re-run after changing this file:   python3 tools/demo-data/make_demo_data.py
(from any folder; Python 3 alone, no other modules). Both scripts get the same rows.

The books are those of a small insurance broker kept in the SNC chart of accounts: one
whole exercise (the year before the current one) of finalised entries, a few open
entries in the current year, a period closing at 30 November of the previous year and the pending issues
of the desk. Every date is worked out by the database from its own clock when the script
runs, so the data looks current whenever it is built. The scripts are ASCII with CR LF
line ends: accented texts are written with each engine's character escapes, so a reader
in UTF-8 and one in windows-1252 see the same text.
"""

import os
import random
from decimal import Decimal, ROUND_HALF_EVEN

from demo_chart import ACCOUNTS, LAYOUT, LAYOUT_TYPES, CARD_SUBS
from demo_people import (FIRMS, CLIENTS, INSURERS, SUPPLIERS, STAFF, CONSULT_CLIENTS,
                         USERS, GROUPS, LINKS, COMMUNICATIONS, JOURNALS, CODES, VAT_RATES,
                         INTEGRATION_TYPES)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CENT = Decimal("0.01")


def money(x):
    return Decimal(x).quantize(CENT, rounding=ROUND_HALF_EVEN)


# --------------------------------------------------------------------------------------
# What differs between the engines: text literals and dates.

class Dialect:
    def __init__(self, server):
        self.server = server

    def text(self, s):
        if s is None:
            return "null"
        if all(ord(c) < 128 for c in s):
            return "'" + s.replace("'", "''") + "'"
        if self.server:
            body = []
            for c in s:
                if c == "\\":
                    body.append("\\\\")
                elif c == "'":
                    body.append("''")
                elif ord(c) < 128:
                    body.append(c)
                else:
                    body.append("\\%04X" % ord(c))
            return "U&'" + "".join(body) + "'"
        # SQLite: ASCII runs as literals, the other characters through char().
        parts, run, codes = [], "", []
        for c in s:
            if ord(c) < 128:
                if codes:
                    parts.append("char(%s)" % ",".join(codes))
                    codes = []
                run += c
            else:
                if run:
                    parts.append("'" + run.replace("'", "''") + "'")
                    run = ""
                codes.append(str(ord(c)))
        if codes:
            parts.append("char(%s)" % ",".join(codes))
        if run:
            parts.append("'" + run.replace("'", "''") + "'")
        return "(" + " || ".join(parts) + ")"

    def year_date(self, yoff, month, day, hh=0, mi=0, ss=0):
        """A date of the current year (yoff 0) or of an earlier one (yoff -1)."""
        if self.server:
            return "make_timestamp(extract(year FROM getdate())::int%s, %d, %d, %d, %d, %d)" % (
                " - %d" % -yoff if yoff else "", month, day, hh, mi, ss)
        year = "CAST(strftime('%%Y', getdate()) AS INTEGER)%s" % (" - %d" % -yoff if yoff else "")
        return "((%s) || '-%02d-%02d %02d:%02d:%02d')" % (year, month, day, hh, mi, ss)

    def now_shift(self, hours):
        """The clock of the database shifted by whole hours, to the second."""
        if self.server:
            return "(getdate() + interval '%d hours')" % hours
        return "datetime(getdate(), '%+d hours')" % hours

    def days_ago_this_year(self, days):
        """Midnight `days` ago, but not before the first of January of this year."""
        if self.server:
            return ("greatest(date_trunc('day', getdate()) - interval '%d days', "
                    "date_trunc('year', getdate()))::timestamp(0)" % days)
        return ("(max(date(getdate(), '-%d days'), date(getdate(), 'start of year')) "
                "|| ' 00:00:00')" % days)

    def month_end_back(self, months):
        """The last day of the month `months` before the current one, at midnight."""
        if self.server:
            return ("(date_trunc('month', getdate()) - interval '%d months' - interval '1 day')"
                    "::timestamp(0)" % (months - 1))
        return ("(date(getdate(), 'start of month', '-%d months', '-1 day') || ' 00:00:00')"
                % (months - 1))

    def this_year(self):
        if self.server:
            return "extract(year FROM getdate())::int"
        return "CAST(strftime('%Y', getdate()) AS INTEGER)"


class Val:
    """An SQL expression written as it stands (dates, sub-queries)."""

    def __init__(self, sql_by_dialect):
        self.f = sql_by_dialect


def lit(d, v):
    if v is None:
        return "null"
    if isinstance(v, Val):
        return v.f(d)
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, Decimal):
        return format(v.quantize(Decimal("0.0001"), rounding=ROUND_HALF_EVEN).normalize(), "f")
    return d.text(v)


def ydate(yoff, month, day, hh=0, mi=0, ss=0):
    return Val(lambda d: d.year_date(yoff, month, day, hh, mi, ss))


# --------------------------------------------------------------------------------------
# The books.

class Books:
    def __init__(self):
        self.rng = random.Random(20240601)
        self.accounts = {}      # codigo -> dict
        self.subs = []          # dicts
        self.sub_by_key = {}    # (codigo, subcodigo) -> dict
        self.entries = []
        self.receipts = []
        self.movements = []

    # chart ----------------------------------------------------------------------------
    def build_chart(self):
        line_type = {code: t for (code, _d, t, _a, _f) in LAYOUT}
        for i, (codigo, descrit, atr, activo, passivo, apur) in enumerate(ACCOUNTS, start=1):
            for link in (activo, passivo):
                assert link is None or link in line_type, link
            tipo = line_type[activo] if activo else (line_type[passivo] if passivo else 0)
            self.accounts[codigo] = dict(conta_id=i, codigo=codigo, descrit=descrit,
                                         atribuicao=atr, conta_activo=activo,
                                         conta_passivo=passivo, apuramento=apur, tipo_id=tipo)
        for codigo, sub, descrit, obs in CARD_SUBS:
            self.add_sub(codigo, sub, descrit, obs=obs)
        for conta, ramo in (("7211", "Vida"), ("7212", "Não Vida")):
            for i, ins in enumerate(INSURERS, start=1):
                self.add_sub(conta, "%04d" % i, "Comissões %s - %s" % (ramo, ins["curto"]))

    def takes_subs(self, codigo):
        return any(self.accounts.get(codigo[:n], {}).get("atribuicao") for n in range(1, len(codigo) + 1))

    def add_sub(self, codigo, sub, descrit, obs=None, system=0, contacto=None, created=None):
        assert codigo in self.accounts and self.takes_subs(codigo), codigo
        s = dict(sub_conta_id=len(self.subs) + 1, conta_id=self.accounts[codigo]["conta_id"],
                 codigo=codigo, subcodigo=sub, system=system, descrit=descrit, obs=obs,
                 contacto_id=contacto, created_date=created,
                 created_by="sa" if system else None)
        self.subs.append(s)
        self.sub_by_key[(codigo, sub)] = s
        return s

    def contact_sub(self, codigo, kind, contact, when):
        """The sub-account posting finds or makes for a contact under an account."""
        for s in self.subs:
            if s["codigo"] == codigo and s["contacto_id"] == contact["contacto_id"]:
                return s
        tail = "1" if kind == 1 else str(contact["key"])
        sub = "0" * max(0, 11 - len(codigo) - len(tail)) + tail
        if kind == 1:
            return self.add_sub(codigo, sub, "Subconta do Sistema", None, 1, contact["contacto_id"], when)
        obs = "Segurado" if kind == 2 else "Companhia de Seguros"
        return self.add_sub(codigo, sub, contact["nome"], obs, 1, contact["contacto_id"], when)

    # entries --------------------------------------------------------------------------
    def entry(self, date, journal, obs, lines, ref=None, code=None, user="sa", posted=None,
              final=True, valor=None):
        """lines: (sub-account, debit, credit, description, vat or None, code[, line ref])"""
        rows = []
        for l in lines:
            rows.append(dict(sub=l[0], deb=money(l[1]), cre=money(l[2]), text=l[3], vat=l[4], code=l[5],
                             ref=l[6] if len(l) > 6 else None))
        deb = sum((r["deb"] for r in rows), Decimal(0))
        cre = sum((r["cre"] for r in rows), Decimal(0))
        assert deb == cre, (obs, deb, cre)
        e = dict(date=date, journal=JOURNALS_BY_NAME[journal], obs=obs, referencia=ref, code=code,
                 user=user, final=final, posted=posted, lines=rows,
                 valor=valor if valor is not None else (cre if final else Decimal(0)))
        self.entries.append(e)
        return e

    def s(self, codigo, sub="0001"):
        return self.sub_by_key[(codigo, sub)]


JOURNALS_BY_NAME = {name: jid for jid, name in JOURNALS}
TYPES = {t[0]: t for t in INTEGRATION_TYPES}


def split_time(rng):
    return rng.randint(9, 17), rng.randint(0, 59), rng.randint(0, 59)


def make_year(b):
    """One exercise of a small insurance broker: yoff -1 is the previous year."""
    rng = b.rng
    Y = -1
    firm = FIRMS[0]
    cash = b.contact_sub("111", 1, firm, ydate(Y - 1, 1, 4, 9, 0, 0))
    bcp, cgd = b.s("12", "0001"), b.s("12", "0002")

    # Balances carried from the year before, reopened on the first day.
    old_clients = CLIENTS[:4]
    for c in old_clients:
        b.contact_sub("2111", 2, c, ydate(Y - 1, rng.randint(2, 11), rng.randint(1, 28), 10, 0, 0))
    for ins in INSURERS[:3]:
        b.contact_sub("2211", 3, ins, ydate(Y - 1, 2, 3, 11, 0, 0))
    opening = [
        (cash, "420.00", 0), (bcp, "23850.00", 0), (cgd, "7310.45", 0),
        (b.s("13"), "10000.00", 0),
        (b.contact_sub("2111", 2, old_clients[0], None), "845.60", 0),
        (b.contact_sub("2111", 2, old_clients[1], None), "1220.00", 0),
        (b.contact_sub("2111", 2, old_clients[2], None), "310.40", 0),
        (b.contact_sub("2111", 2, old_clients[3], None), "96.75", 0),
        (b.contact_sub("2211", 3, INSURERS[0], None), 0, "3985.20"),
        (b.contact_sub("2211", 3, INSURERS[1], None), 0, "2135.10"),
        (b.s("435"), "8400.00", 0), (b.s("443"), "2500.00", 0),
        (b.s("438"), 0, "4200.00"), (b.s("448"), 0, "1666.66"),
        (b.s("242", "0001"), 0, "297.00"), (b.s("245"), 0, "1196.22"),
        (b.s("2436"), 0, "418.60"),
        (b.s("51"), 0, "25000.00"), (b.s("551"), 0, "2100.00"),
        (b.s("8181"), 0, "9850.00"),
    ]
    deb = sum(money(l[1]) for l in opening)
    cre = sum(money(l[2]) for l in opening)
    opening.append((b.s("56"), 0, str(deb - cre)))
    b.entry((Y, 1, 1, 0, 0, 0), "Abertura", "Reabertura",
            [(s, d, c, "Reabertura", None, "ABT", "RA") for s, d, c in opening], code="ABT")

    # Receipts: emitted, collected (mostly), a few annulled or adjusted.
    recibo_id = 1000
    collected = {}          # (month, insurer index) -> premiums collected
    cash_since_deposit = Decimal(0)
    pending_refunds = []
    for month in range(1, 13):
        for k in range(26):
            client = rng.choice(CLIENTS)
            ins_i = rng.randrange(len(INSURERS))
            ins = INSURERS[ins_i]
            ramo = rng.choice(["AU", "AU", "AU", "MR", "HB", "AT", "RC", "VI", "SA"])
            premio = money(rng.uniform(150, 3400))
            day = rng.randint(1, 28)
            hh, mi, ss = split_time(rng)
            recibo_id += 1
            rec = dict(recibo_id=recibo_id, client=client, ins=ins, ins_i=ins_i, ramo=ramo,
                       recibo_no="%s%07d" % (ins["prefixo"], 4100000 + recibo_id * 7),
                       apolice_no="%s-%02d-%06d" % (ramo, ins_i + 10, 50000 + (recibo_id * 37) % 900000),
                       premio=premio, created=(Y, month, day, hh, mi, ss), paid=None)
            b.receipts.append(rec)
            post(b, 1, rec, premio, None, (Y, month, day, hh, mi, ss))
            fate = rng.random()
            if fate < 0.04:
                post(b, 3, rec, premio, None, (Y, month, min(28, day + rng.randint(1, 20)), 10, 15, 0))
                continue
            if fate < 0.07:
                # The insurer corrects the premium; the receipt is reissued at once.
                extra = money(premio * Decimal("0.12"))
                post(b, 118, rec, premio + extra, extra, (Y, month, day, hh, mi, ss))
            lag = rng.randint(2, 30)
            pm, pd = month, day + lag
            while pd > 28:
                pd -= 28
                pm += 1
            if pm > 12:
                continue  # still to be collected at the end of the year
            ph, pmi, pss = split_time(rng)
            rec["paid"] = (Y, pm, pd, ph, pmi, pss)
            post(b, 7, rec, premio, None, rec["paid"])
            collected[(pm, ins_i, ramo == "VI")] = collected.get((pm, ins_i, ramo == "VI"), 0) + premio
            if rng.random() < 0.05:
                pending_refunds.append((rec, pm, pd))
    for rec, pm, pd in pending_refunds:
        amount = money(rec["premio"] * Decimal("0.15"))
        kind = rng.choice([11, 17, 18])
        d2 = min(28, pd + 3)
        post(b, kind, rec, amount, None, (Y, pm, d2, 11, 30, 0))
        if pm < 12:
            post(b, 9, rec, amount, None, (Y, pm + 1, 5, 10, 0, 0))
    # A premium adjustment the client has still to pay.
    for rec in b.receipts[5:60:11]:
        post(b, 37, rec, money(rec["premio"] * Decimal("0.05")), None,
             (Y, min(12, rec["created"][1] + 1), 20, 15, 0, 0))

    def manual(date, journal, obs, lines, code, ref=None, user="sa"):
        return b.entry(date, journal, obs, lines, ref=ref, code=code, user=user)

    # Month by month: commissions, payments to insurers, cash, staff, suppliers, bank.
    owed_state = {"irs": Decimal("297.00"), "ss": Decimal("1196.22")}
    vat_q = {"ded": Decimal(0), "liq": Decimal(0)}
    owed_insurer = {0: Decimal("3985.20"), 1: Decimal("2135.10")}
    supplier_owed = {}
    for month in range(1, 13):
        # Premiums due to insurers from the month before, commission kept.
        if owed_insurer:
            lines = []
            for i, amount in sorted(owed_insurer.items()):
                if amount > 0:
                    lines.append((b.contact_sub("2211", 3, INSURERS[i], None), amount, 0,
                                  "Prestação de contas - " + INSURERS[i]["curto"], None, "PC"))
            total = sum(l[1] for l in lines)
            lines.append((bcp, 0, total, "Transferências para seguradoras", None, "TRF"))
            manual((Y, month, 10), "Bancos", "Prestação de contas às seguradoras", lines, "PRS")
        owed_insurer = {}
        for i, ins in enumerate(INSURERS):
            vida = collected.get((month, i, True), Decimal(0))
            outros = collected.get((month, i, False), Decimal(0))
            if not vida and not outros:
                continue
            sub = b.contact_sub("2211", 3, ins, None)
            lines = []
            cv, co = money(vida * Decimal("0.08")), money(outros * ins["taxa"])
            if cv:
                lines.append((sub, cv, 0, "Comissões Vida", None, "CMS"))
                lines.append((b.s("7211", "%04d" % (i + 1)), 0, cv, "Comissões Vida", None, "CMS"))
            if co:
                lines.append((sub, co, 0, "Comissões Não Vida", None, "CMS"))
                lines.append((b.s("7212", "%04d" % (i + 1)), 0, co, "Comissões Não Vida", None, "CMS"))
            manual((Y, month, 28), "Comissões", "Comissões de mediação - " + ins["curto"], lines, "CMS",
                   ref="Extracto %02d" % month)
            owed_insurer[i] = vida + outros - cv - co
        # Cash collected goes to the bank twice a month.
        for day in (14, 28):
            got = Decimal(0)
            for e in b.entries:
                if e["posted"] in (7,) and e["date"][1] == month and day - 14 < e["date"][2] <= day:
                    got += e["valor"]
                if e["posted"] == 9 and e["date"][1] == month and day - 14 < e["date"][2] <= day:
                    got -= e["valor"]
            if got > 0:
                manual((Y, month, day, 16, 0, 0), "Caixa", "Depósito de cobranças",
                       [(bcp, got, 0, "Depósito em numerário", None, "DEP"),
                        (cash, 0, got, "Depósito em numerário", None, "DEP")], "DEP")
        # Small cash expenses.
        if month % 2 == 0:
            amt = money(rng.uniform(18, 65))
            manual((Y, month, 7, 12, 0, 0), "Caixa", "Despesas de representação",
                   [(b.s("6266"), amt, 0, "Almoço com cliente", None, "FSE"),
                    (cash, 0, amt, "Almoço com cliente", None, "FSE")], "FSE")
        # Suppliers: invoices of the month, paid early the next month.
        purchases = [("6261", 0, Decimal("850.00"), None, "Renda do escritório"),
                     ("6241", 1, money(rng.uniform(60, 115)), 1, "Electricidade"),
                     ("6262", 2, money(rng.uniform(68, 82)), 1, "Comunicações"),
                     ("6224", 3, Decimal("350.00"), 1, "Honorários de contabilidade"),
                     ("6267", 4, Decimal("120.00"), 1, "Limpeza do escritório"),
                     ("6242", 5, money(rng.uniform(80, 150)), None, "Combustível")]
        if month % 3 == 1:
            purchases.append(("6233", 6, money(rng.uniform(40, 180)), 1, "Material de escritório"))
        if month in (2, 6, 10):
            purchases.append(("6221", 7, Decimal("290.00"), 1, "Manutenção do programa de gestão"))
        if month == 1:
            purchases.append(("6263", 8, Decimal("780.00"), None, "Seguro de responsabilidade civil"))
        if month in (3, 9):
            purchases.append(("6222", 9, Decimal("450.00"), 1, "Publicidade em jornal regional"))
        for conta, sup_i, base, iva, text in purchases:
            sup = b.s("2212", "%04d" % (sup_i + 1))
            day = rng.randint(2, 12)
            lines = [(b.s(conta), base, 0, text, None, "FSE")]
            total = base
            if iva:
                tax = money(base * Decimal("0.23"))
                vat_q["ded"] += tax
                lines.append((b.s("2432"), tax, 0, "IVA dedutível", dict(tx=1, base=base), "IVA"))
                total += tax
            lines.append((sup, 0, total, text, None, "FSE"))
            manual((Y, month, day), "Compras", text + " - " + SUPPLIERS[sup_i], lines, "FSE",
                   ref="FT %d/%04d" % (month, rng.randint(100, 9999)))
            supplier_owed.setdefault(month, []).append((sup, total))
        if month > 1:
            lines = [(sup, amt, 0, "Pagamento a fornecedor", None, "PAG") for sup, amt in supplier_owed[month - 1]]
            total = sum(l[1] for l in lines)
            lines.append((bcp, 0, total, "Pagamento a fornecedores", None, "PAG"))
            manual((Y, month, 15), "Bancos", "Pagamento a fornecedores", lines, "PAG")
        # Staff: the month's pay, with holiday and Christmas pay in June and November.
        times = 2 if month in (6, 11) else 1
        gross = [(s, money(Decimal(s["bruto"]) * times)) for s in STAFF]
        irs = sum(money(g * Decimal(s["irs"])) for s, g in gross)
        ss_emp = sum(money(g * Decimal("0.11")) for s, g in gross)
        ss_firm = money(sum(g for s, g in gross) * Decimal("0.2375"))
        lines = []
        for s, g in gross:
            lines.append((b.s(s["conta"]), g, 0, "Remuneração - " + s["nome"], None, "SAL"))
        lines.append((b.s("635"), ss_firm, 0, "Encargos sobre remunerações", None, "SAL"))
        for s, g in gross:
            net = g - money(g * Decimal(s["irs"])) - money(g * Decimal("0.11"))
            lines.append((b.s(s["pagar"], s["sub"]), 0, net, "Vencimento líquido - " + s["nome"], None, "SAL"))
        lines.append((b.s("242", "0001"), 0, irs, "Retenções de IRS", None, "SAL"))
        lines.append((b.s("245"), 0, ss_emp + ss_firm, "Contribuições para a Segurança Social", None, "SAL"))
        manual((Y, month, 25), "Operações Diversas", "Processamento de salários %02d" % month, lines, "SAL")
        pay = [(l[0], l[2], 0, "Pagamento de vencimentos", None, "PAG") for l in lines
               if l[0]["codigo"] in ("2311", "2312")]
        total = sum(l[1] for l in pay)
        pay.append((bcp, 0, total, "Pagamento de vencimentos", None, "PAG"))
        manual((Y, month, 27), "Bancos", "Pagamento de vencimentos %02d" % month, pay, "PAG")
        st = owed_state["irs"] + owed_state["ss"]
        manual((Y, month, 20), "Bancos", "Pagamento ao Estado (IRS e Segurança Social)",
               [(b.s("242", "0001"), owed_state["irs"], 0, "Retenções de IRS", None, "PAG"),
                (b.s("245"), owed_state["ss"], 0, "Segurança Social", None, "PAG"),
                (cgd, 0, st, "Pagamento ao Estado", None, "PAG")], "PAG")
        owed_state = {"irs": irs, "ss": ss_emp + ss_firm}
        # Bank charges.
        fee = money(rng.uniform(9, 16))
        stamp = money(fee * Decimal("0.04"))
        manual((Y, month, 28, 18, 0, 0), "Bancos", "Comissões bancárias",
               [(b.s("6981"), fee, 0, "Comissão de manutenção de conta", None, "BAN"),
                (b.s("6812"), stamp, 0, "Imposto do selo", None, "BAN"),
                (bcp, 0, fee + stamp, "Comissões bancárias", None, "BAN")], "BAN")
        # Consulting for firms, every other month, with VAT.
        if month % 2 == 1:
            cl = (month // 2) % len(CONSULT_CLIENTS)
            base = money(rng.choice([600, 750, 900, 1200]))
            tax = money(base * Decimal("0.23"))
            vat_q["liq"] += tax
            csub = b.s("2112", "%04d" % (cl + 1))
            manual((Y, month, 18), "Comissões", "Factura de consultoria - " + CONSULT_CLIENTS[cl],
                   [(csub, base + tax, 0, "Consultoria em gestão de riscos", None, "FAT"),
                    (b.s("722"), 0, base, "Consultoria em gestão de riscos", None, "FAT"),
                    (b.s("2433"), 0, tax, "IVA liquidado", dict(tx=1, base=base), "IVA")], "FAT",
                   ref="FT A/%d" % (month * 7 + 3))
            if month < 12:
                manual((Y, month + 1, 17), "Bancos", "Recebimento de " + CONSULT_CLIENTS[cl],
                       [(bcp, base + tax, 0, "Recebimento de factura", None, "REC"),
                        (csub, 0, base + tax, "Recebimento de factura", None, "REC")], "REC")
        # Quarterly: interest on the term deposit and the VAT return.
        if month % 3 == 0:
            gross_i = money(rng.uniform(40, 70))
            ret = money(gross_i * Decimal("0.28"))
            manual((Y, month, 28, 9, 0, 0), "Bancos", "Juros do depósito a prazo",
                   [(b.s("13"), gross_i - ret, 0, "Juros líquidos", None, "JUR"),
                    (b.s("241"), ret, 0, "Retenção na fonte de IRC", None, "JUR"),
                    (b.s("791"), 0, gross_i, "Juros de depósitos", None, "JUR")], "JUR")
            ded, liq = vat_q["ded"], vat_q["liq"]
            diff = liq - ded
            lines = [(b.s("2433"), liq, 0, "Apuramento do IVA", None, "IVA"),
                     (b.s("2432"), 0, ded, "Apuramento do IVA", None, "IVA")]
            lines.append((b.s("2436"), 0, diff, "IVA a pagar", None, "IVA") if diff >= 0
                         else (b.s("2436"), -diff, 0, "IVA a recuperar", None, "IVA"))
            manual((Y, month, 28, 17, 0, 0), "Regularizações", "Apuramento do IVA - %dº trimestre" % (month // 3),
                   lines, "IVA")
            vat_q["prev"] = diff
            vat_q["ded"] = vat_q["liq"] = Decimal(0)
        if month in (2, 5, 8, 11):
            due = Decimal("418.60") if month == 2 else vat_q.get("prev", Decimal(0))
            if due > 0:
                manual((Y, month, 14), "Bancos", "Pagamento do IVA",
                       [(b.s("2436"), due, 0, "Pagamento do IVA", None, "PAG"),
                        (cgd, 0, due, "Pagamento do IVA", None, "PAG")], "PAG")
        if month == 4:
            manual((Y, 4, 15), "Operações Diversas", "Aplicação do resultado do exercício anterior",
                   [(b.s("8181"), Decimal("9850.00"), 0, "Aplicação de resultados", None, "ARS"),
                    (b.s("551"), 0, Decimal("492.50"), "Reforço da reserva legal", None, "ARS"),
                    (b.s("56"), 0, Decimal("9357.50"), "Resultados transitados", None, "ARS")], "ARS",
                   ref="Acta n.º 12")

    # Year end: depreciation and the estimated income tax.
    manual((Y, 12, 31), "Regularizações", "Depreciações e amortizações do exercício",
           [(b.s("642"), Decimal("2100.00"), 0, "Depreciação de equipamento administrativo", None, "AMT"),
            (b.s("438"), 0, Decimal("2100.00"), "Depreciação de equipamento administrativo", None, "AMT"),
            (b.s("643"), Decimal("833.33"), 0, "Amortização de programas de computador", None, "AMT"),
            (b.s("448"), 0, Decimal("833.33"), "Amortização de programas de computador", None, "AMT")], "AMT")
    rai = Decimal(0)
    for e in b.entries:
        for l in e["lines"]:
            if l["sub"]["codigo"][0] in "67":
                rai += l["cre"] - l["deb"]
    if rai > 0:
        irc = money(rai * Decimal("0.17"))
        manual((Y, 12, 31), "Regularizações", "Estimativa de IRC do exercício",
               [(b.s("8121"), irc, 0, "Imposto estimado para o período", None, "IRC"),
                (b.s("241"), 0, irc, "Imposto estimado para o período", None, "IRC")], "IRC")
    return rai


def post(b, tipo_id, rec, amount1, amount2, date):
    """An entry as the posting engine writes it for a current-account movement."""
    t = TYPES[tipo_id]
    _, name, journal, kind1, kind2, c1d, c1c, c2d, c2c, c1d2, c1c2, c2d2, c2c2 = t
    client = rec["client"]
    other = FIRMS[0] if kind2 == 1 else rec["ins"]
    desc = "Recibo nº %s, Apólice nº %s" % (rec["recibo_no"], rec["apolice_no"])
    when = ydate(*date)
    lines = []
    pairs = [(c1d, c1c, c2d, c2c, amount1)]
    if amount2:
        pairs.append((c1d2, c1c2, c2d2, c2c2, amount2))
    for d1, k1, d2, k2, amt in pairs:
        s1 = b.contact_sub(k1 or d1, kind1, client, when)
        s2 = b.contact_sub(k2 or d2, kind2, other, when)
        one_debit = bool(d1)
        lines.append((s1, amt if one_debit else 0, 0 if one_debit else amt, name, None, None, desc))
        lines.append((s2, 0 if one_debit else amt, amt if one_debit else 0, name, None, None, desc))
        b.movements.append((client, tipo_id, rec["recibo_id"], date,
                            amt if one_debit else 0, 0 if one_debit else amt, desc))
        b.movements.append((other, tipo_id, rec["recibo_id"], date,
                            0 if one_debit else amt, amt if one_debit else 0, desc))
    journal_name = {jid: n for jid, n in JOURNALS}[journal]
    e = b.entry(date, journal_name, name + ": " + desc, lines, posted=tipo_id, valor=money(amount1))
    e["related"] = rec["recibo_id"]


def make_open_entries(b):
    """A few entries of the current year that are still open."""
    bcp = b.s("12", "0001")
    ins = b.contact_sub("2211", 3, INSURERS[0], None)
    out = []
    out.append(b.entry(("ago", 6), "Compras", "Electricidade - " + SUPPLIERS[1],
                       [(b.s("6241"), Decimal("96.40"), 0, "Electricidade", None, "FSE"),
                        (b.s("2432"), Decimal("22.17"), 0, "IVA dedutível", dict(tx=1, base=Decimal("96.40")), "IVA"),
                        (b.s("2212", "0002"), 0, Decimal("118.57"), "Electricidade", None, "FSE")],
                       ref="FT 1/8841", code="FSE", final=False))
    out.append(b.entry(("ago", 4), "Comissões", "Comissões de mediação - " + INSURERS[0]["curto"],
                       [(ins, Decimal("1312.75"), 0, "Comissões Não Vida", None, "CMS"),
                        (b.s("7212", "0001"), 0, Decimal("1312.75"), "Comissões Não Vida", None, "CMS")],
                       code="CMS", final=False))
    out.append(b.entry(("ago", 2), "Bancos", "Comissões bancárias",
                       [(b.s("6981"), Decimal("12.48"), 0, "Comissão de manutenção de conta", None, "BAN"),
                        (b.s("6812"), Decimal("0.50"), 0, "Imposto do selo", None, "BAN"),
                        (bcp, 0, Decimal("12.98"), "Comissões bancárias", None, "BAN")],
                       code="BAN", final=False, user="mferreira"))
    out.append(b.entry(("ago", 0), "Caixa", "Diferença de caixa a esclarecer",
                       [(b.s("278"), Decimal("25.00"), 0, "Diferença de caixa", None, None),
                        (b.contact_sub("111", 1, FIRMS[0], None), 0, Decimal("25.00"), "Diferença de caixa",
                         None, None)], final=False))
    return out


# --------------------------------------------------------------------------------------
# Writing the scripts.

class Script:
    def __init__(self, d):
        self.d = d
        self.out = []

    def comment(self, text):
        for line in text.split("\n"):
            self.out.append("-- " + line if line else "--")

    def go(self):
        self.out.append("GO")

    def insert(self, table, columns, rows, per_batch=100):
        for i in range(0, len(rows), per_batch):
            chunk = rows[i:i + per_batch]
            self.out.append("INSERT INTO %s (%s) VALUES" % (table, ", ".join(columns)))
            for j, r in enumerate(chunk):
                assert len(r) == len(columns), (table, r)
                self.out.append("  (" + ", ".join(lit(self.d, v) for v in r) + ")" +
                                ("," if j < len(chunk) - 1 else ";"))
            self.go()

    def sql(self, text):
        self.out.append(text)

    def text(self):
        return "\r\n".join(self.out) + "\r\n"


IDENTITIES = [("tbFechos", "fecho_id"), ("tbZUR_Balanco_Lumet", "ref_id"), ("tbZUR_Contas", "conta_id"),
              ("tbZUR_Vazideviriv", "lancamento_id"), ("tbZUR_Vazideviriv_Details", "diario_id"),
              ("tbZUR_VuvUdedez", "sub_conta_id"), ("tbContactos_Comunicacoes", "comunicacao_id"),
              ("tbContactos_ContasCorrentes", "movimento_id")]

CLEARED = ["tbFechos", "tbZUR_Balanco_Lumet", "tbZUR_Balanco_Lumet_Tipos", "tbZUR_Contadores", "tbZUR_Contas",
           "tbZUR_Diario_Tipos", "tbZUR_Vazideviriv", "tbZUR_Vazideviriv_Codigos", "tbZUR_Vazideviriv_Details",
           "tbZUR_VuvUdedez", "tbClientes", "tbContactos", "tbContactos_Comunicacoes",
           "tbContactos_ContasCorrentes", "tbContactos_ContasCorrentes_Tipos", "tbContactos_Totais_Acumulados",
           "tbEmpresas", "tbGroups", "tbGroups_Users_Links", "tbSeguradoras", "tbUsers", "tbVersao",
           "tbTaxas_Iva", "tbClientes_Recibos"]


def entry_date(e):
    d = e["date"]
    if d[0] == "ago":
        return Val(lambda dl, n=d[1]: dl.days_ago_this_year(n))
    return ydate(*d)


def write(b, server):
    d = Dialect(server)
    s = Script(d)
    s.comment("Demonstration data: the books of a small insurance broker in the SNC chart of accounts.\n"
              "Written by tools/demo-data/make_demo_data.py; change that and run it again rather\n"
              "than editing this file. Dates follow the database's clock: the entries fill the\n"
              "previous year, with a few open ones in the current year.\n"
              "Running it again starts the demonstration data afresh. The version row comes last:\n"
              "the demonstration wizard takes a database that has it as loaded, and never loads\n"
              "the data over it again.")
    for t in CLEARED:
        s.sql("DELETE FROM %s;" % t)
    s.go()

    s.comment("Statement layout: the four line types and the lines.")
    s.insert("tbZUR_Balanco_Lumet_Tipos", ["tipo_id", "descrit"], LAYOUT_TYPES)
    s.insert("tbZUR_Balanco_Lumet", ["ref_id", "codigo", "descrit", "tipo_id", "atribuicao", "formula"],
             [(i, c, ds, t, a, f) for i, (c, ds, t, a, f) in enumerate(LAYOUT, start=1)])

    s.comment("Chart of accounts.")
    s.insert("tbZUR_Contas", ["conta_id", "codigo", "descrit", "atribuicao", "conta_activo", "conta_passivo",
                              "apuramento", "tipo_id"],
             [(a["conta_id"], a["codigo"], a["descrit"], a["atribuicao"], a["conta_activo"], a["conta_passivo"],
               a["apuramento"], a["tipo_id"]) for a in sorted(b.accounts.values(), key=lambda x: x["conta_id"])])

    s.comment("Journals, description codes, VAT rates, integration types.")
    s.insert("tbZUR_Diario_Tipos", ["tipo_diario_id", "descrit"], JOURNALS)
    s.insert("tbZUR_Vazideviriv_Codigos", ["descrit_id", "codigo", "descrit"],
             [(i, c, ds) for i, (c, ds) in enumerate(CODES, start=1)])
    s.insert("tbTaxas_Iva", ["iva_id", "descrit2", "tx"], [(i, ds, Decimal(tx)) for i, ds, tx in VAT_RATES])
    s.insert("tbContactos_ContasCorrentes_Tipos",
             ["tipo_id", "descrit", "tipo_diario_id", "conta1_tipo", "conta2_tipo", "contacto1_debito",
              "contacto1_credito", "contacto2_debito", "contacto2_credito", "contacto1_debito_2",
              "contacto1_credito_2", "contacto2_debito_2", "contacto2_credito_2"], INTEGRATION_TYPES)

    s.comment("Contacts: the firms, the clients and the insurers.")
    contacts = FIRMS + CLIENTS + INSURERS
    s.insert("tbContactos", ["contacto_id", "nome_union"], [(c["contacto_id"], c["nome"]) for c in contacts])
    s.insert("tbEmpresas", ["contacto_id", "empresa_id"], [(c["contacto_id"], c["key"]) for c in FIRMS])
    s.insert("tbClientes", ["contacto_id", "cliente_id"], [(c["contacto_id"], c["key"]) for c in CLIENTS])
    s.insert("tbSeguradoras", ["contacto_id", "seguradora_id"], [(c["contacto_id"], c["key"]) for c in INSURERS])

    s.comment("Users, groups and their links.")
    s.insert("tbUsers", ["user_id", "descrit", "code"], USERS)
    s.insert("tbGroups", ["group_id", "code"], GROUPS)
    s.insert("tbGroups_Users_Links", ["group_id", "user_id"], LINKS)

    s.comment("Sub-accounts: those opened on the card and those made by posting.")
    s.insert("tbZUR_VuvUdedez", ["sub_conta_id", "conta_id", "subcodigo", "system", "descrit", "obs",
                                 "contacto_id", "created_date", "created_by"],
             [(x["sub_conta_id"], x["conta_id"], x["subcodigo"], x["system"], x["descrit"], x["obs"],
               x["contacto_id"], x["created_date"], x["created_by"]) for x in b.subs])

    s.comment("Insurance receipts.")
    s.insert("tbClientes_Recibos", ["recibo_id", "contacto_id", "seguradora_id", "recibo_no", "apolice_no",
                                    "premio_total", "created_date", "data_pag_ult"],
             [(r["recibo_id"], r["client"]["contacto_id"], r["ins"]["contacto_id"], r["recibo_no"],
               r["apolice_no"], r["premio"], ydate(*r["created"]), ydate(*r["paid"]) if r["paid"] else None)
              for r in b.receipts])

    s.comment("Journal entries and their lines.")
    heads, lines = [], []
    for e in b.entries:
        heads.append((e["id"], entry_date(e), e.get("doc"), e["journal"], e["user"], e["obs"], e["referencia"],
                      e["valor"], 1 if e["final"] else 0, 1 if e["posted"] else 0, e["posted"]))
        final = e["final"]
        for l in e["lines"]:
            sub, vat = l["sub"], l["vat"]
            lines.append((l["id"], e["id"], sub["conta_id"], sub["sub_conta_id"], l["code"], l["text"],
                          l["ref"] if l["ref"] is not None else e["referencia"], l["deb"], l["cre"],
                          1 if vat else None, vat["tx"] if vat else None, vat["base"] if vat else None,
                          0 if vat else None,
                          l.get("reg"), Val(lambda dl: "(%s - 1)" % dl.this_year()) if final else None,
                          sub["codigo"] if final else None,
                          b.accounts[sub["codigo"]]["descrit"] if final else None,
                          sub["subcodigo"] if final else None,
                          sub["descrit"] if final else None,
                          sub["codigo"] + sub["subcodigo"] if final and not e["posted"] else None,
                          entry_date(e), e.get("related"), e["posted"],
                          (1 if e["date"][1] < 12 else 0) if final and sub["codigo"] in ("12", "13") else None))
    s.insert("tbZUR_Vazideviriv", ["lancamento_id", "data", "lancamento_no", "tipo_diario_id", "created_by",
                                   "obs", "referencia", "valor", "finalizado", "sistema", "tipo_id"], heads)
    s.insert("tbZUR_Vazideviriv_Details",
             ["diario_id", "lancamento_id", "conta_id", "sub_conta_id", "codigo", "descrit", "ref", "debito",
              "credito", "iva", "iva_tx_id", "iva_base_tributavel", "iva_apuramento", "reg_no", "ano", "conta",
              "conta_descrit", "sub_conta", "sub_conta_descrit", "codigo_completo", "data", "related_id",
              "tipo_id", "conciliado"], lines)

    s.comment("Current-account movements behind the posted entries, and the running totals.")
    movs, totals = [], {}
    for i, (contact, tipo, rel, date, deb, cre, desc) in enumerate(b.movements, start=1):
        movs.append((i, contact["contacto_id"], tipo, rel, ydate(*date), money(deb), money(cre), desc, "sa"))
        t = totals.setdefault(contact["contacto_id"], [Decimal(0), Decimal(0)])
        t[0] += money(deb)
        t[1] += money(cre)
    s.insert("tbContactos_ContasCorrentes", ["movimento_id", "contacto_id", "tipo_id", "related_id", "data",
                                             "debito", "credito", "descrit", "created_by"], movs)
    s.insert("tbContactos_Totais_Acumulados", ["contacto_id", "tdebitos", "tcreditos"],
             [(k, v[0], v[1]) for k, v in sorted(totals.items())])

    s.comment("Counters: the next registration number and the exercise year.")
    s.insert("tbZUR_Contadores", ["nome", "contador"],
             [("reg_no", b.next_reg), ("ano", Val(lambda dl: "(%s - 1)" % dl.this_year()))])

    s.comment("Period closings: one in force at 30 November of last year, an older one, and an annulled one.")
    s.insert("tbFechos", ["fecho_id", "data", "anulado"],
             [(1, ydate(-1, 6, 30), 0), (2, ydate(-1, 11, 30), None),
              (3, Val(lambda dl: dl.month_end_back(1)), 1)])

    s.comment("Communications and pending issues for the desk, due around today.")
    contact_by_name = {c["nome"]: c["contacto_id"] for c in CLIENTS + INSURERS}
    s.insert("tbContactos_Comunicacoes", ["comunicacao_id", "estado_id", "datahora", "assunto", "mensagem",
                                          "user_code", "group_code", "contacto_id", "recebido_por"],
             [(i, st, Val(lambda dl, h=h: dl.now_shift(h)), subj, rtf(msg), uc, gc,
               contact_by_name[who] if who is not None else None, by)
              for i, (st, h, subj, msg, uc, gc, who, by) in enumerate(COMMUNICATIONS, start=1)])

    if server:
        s.comment("Identities continue after the rows written here.")
        for t, c in IDENTITIES:
            s.sql("SELECT setval(pg_get_serial_sequence('%s', '%s'), COALESCE((SELECT max(%s) FROM %s), 0) + 1, "
                  "false);" % (t.lower(), c, c, t))
        s.go()

    s.comment("The version of the database, written last: its row marks a finished load.")
    s.insert("tbVersao", ["versao"], [(1,)])
    return s.text()


def rtf(text):
    """A short message as the communications component stores it: RTF in windows-1252."""
    body = []
    for c in text:
        if c in "\\{}":
            body.append("\\" + c)
        elif ord(c) < 128:
            body.append(c)
        else:
            body.append("\\'%02x" % c.encode("cp1252")[0])
    return ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 " + "".join(body).replace("\n", "\\par ") + "\\par}")


def number(b):
    """Ids in date order (the open entries of this year last), registration numbers for the
    finalised lines in the same order."""
    def key(e):
        d = e["date"]
        if d[0] == "ago":
            return (1, -d[1])
        return (0,) + tuple(d[1:]) + (0,) * (6 - len(d))
    b.entries.sort(key=key)
    reg, did, doc = 1, 1, 0
    for i, e in enumerate(b.entries, start=1):
        e["id"] = i
        if e["final"] and not e["posted"]:
            # The internal document number the user types, counted through the year.
            doc += 1
            e["doc"] = "%04d" % doc
        for l in e["lines"]:
            l["id"] = did
            did += 1
            if e["final"]:
                l["reg"] = reg
                reg += 1
    b.next_reg = reg


def main():
    b = Books()
    b.build_chart()
    make_year(b)
    make_open_entries(b)
    number(b)
    for folder, server in (("sqlite", False), ("postgres", True)):
        path = os.path.join(ROOT, "database", folder, "4.sql")
        text = write(b, server)
        text.encode("ascii")
        with open(path, "w", newline="", encoding="ascii") as f:
            f.write(text)
    lines = sum(len(e["lines"]) for e in b.entries)
    print("entries %d, lines %d, sub-accounts %d, receipts %d" % (len(b.entries), lines, len(b.subs),
                                                                 len(b.receipts)))


if __name__ == "__main__":
    main()
