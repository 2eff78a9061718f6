-- Views of the ledger database, embedded engine (SQLite).
-- A pair "X - Y" follows the program's own rule: " - Y" when X is null, "X - " when Y is
-- null, null when both are.

-- VAT rates, kept by the suite's other modules in tbTaxas_Iva.
DROP VIEW IF EXISTS vwTaxas_Iva;
CREATE VIEW vwTaxas_Iva AS
SELECT t.iva_id, t.descrit2, t.tx
FROM tbTaxas_Iva t;
GO

-- Insurance receipts, kept by the suite's other modules in tbClientes_Recibos, with the
-- client's name. seguradora_id is the insurer's contact id.
DROP VIEW IF EXISTS vwClientes_Recibos;
CREATE VIEW vwClientes_Recibos AS
SELECT r.recibo_id, r.contacto_id, r.seguradora_id, r.recibo_no, r.apolice_no,
       r.premio_total, r.created_date, r.data_pag_ult,
       t.nome_union AS nome
FROM tbClientes_Recibos r
LEFT JOIN tbContactos t ON t.contacto_id = r.contacto_id;
GO

-- Communications, one row each, with who received it, the state's name (in the
-- words of the desk's categories) and the name of the contact it is about.
DROP VIEW IF EXISTS vwContactos_Comunicacoes;
CREATE VIEW vwContactos_Comunicacoes AS
SELECT m.comunicacao_id, m.estado_id, m.datahora, m.assunto, m.user_code, m.group_code,
       m.recebido_por,
       CASE WHEN m.estado_id <= 1 THEN 'Por resolver'
            WHEN m.estado_id = 2 THEN 'Respondido'
            WHEN m.estado_id > 2 THEN 'Resolvido' END COLLATE UNICODE_NOCASE AS estado,
       t.nome_union AS contacto
FROM tbContactos_Comunicacoes m
LEFT JOIN tbContactos t ON t.contacto_id = m.contacto_id;
GO

-- Accounts with their code and description in one text.
DROP VIEW IF EXISTS vwZUR_Contas;
CREATE VIEW vwZUR_Contas AS
SELECT c.conta_id,
       CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END COLLATE UNICODE_NOCASE AS codigo_descrit
FROM tbZUR_Contas c;
GO

-- Entry headers with their journal's name; open entries included.
DROP VIEW IF EXISTS vwZUR_Vazideviriv;
CREATE VIEW vwZUR_Vazideviriv AS
SELECT v.lancamento_id, v.lancamento_no, v.data, v.obs, v.tipo_diario_id,
       t.descrit AS tipo_diario,
       v.referencia, v.valor, v.finalizado, v.sistema, v.tipo_id, v.created_by
FROM tbZUR_Vazideviriv v
LEFT JOIN tbZUR_Diario_Tipos t ON t.tipo_diario_id = v.tipo_diario_id;
GO

-- Journal lines, open entries included, with the current account and
-- sub-account texts (not the snapshots kept on the line).
DROP VIEW IF EXISTS vwZUR_Vazideviriv_Details;
CREATE VIEW vwZUR_Vazideviriv_Details AS
SELECT d.diario_id, d.lancamento_id, d.conta_id, d.sub_conta_id, d.reg_no, d.ano,
       d.codigo, d.descrit, d.ref, d.debito, d.credito, d.conciliado,
       d.iva, d.iva_tx_id, d.iva_base_tributavel, d.iva_apuramento, d.related_id, d.tipo_id,
       COALESCE(d.data, v.data) AS data,
       v.lancamento_no, v.tipo_diario_id, v.finalizado,
       t.descrit AS diario,
       i.tx AS iva_tx,
       CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END COLLATE UNICODE_NOCASE AS codigo_completo_list,
       c.codigo AS conta_list,
       c.descrit AS conta_descrit_list,
       s.subcodigo AS sub_conta_list,
       s.descrit AS sub_conta_descrit_list,
       CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL AND s.descrit IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') || ' - ' || COALESCE(s.descrit, '')
       END COLLATE UNICODE_NOCASE AS subcodigo_descrit
FROM tbZUR_Vazideviriv_Details d
LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
LEFT JOIN tbZUR_Diario_Tipos t ON t.tipo_diario_id = v.tipo_diario_id
LEFT JOIN tbZUR_Contas c ON c.conta_id = d.conta_id
LEFT JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = d.sub_conta_id
LEFT JOIN vwTaxas_Iva i ON i.iva_id = d.iva_tx_id;
GO

-- Sub-accounts with their account's texts and the totals of their lines, counted as the
-- card's extract counts them: from the sub-account's last line in an opening journal
-- (its journal's name is "abertura" in any case), that line included, in the order of
-- date (the line's own, else its entry's: a draft's lines have none yet), registration
-- number (lines without one first) and line id; every line when it has none. An opening
-- line restates the balance the lines before it hold, so those are not counted again.
--
-- a: the last opening line of each sub-account that has one, found from the opening
-- journals' entries through the index of the lines that have a sub-account, by entry,
-- never from the whole ledger: the greatest of a key that orders the lines as the
-- extract does (the date, a mark below every character of a date, then the number, 0
-- for none, and the line id, each at a fixed width; numbers and ids are counters, never
-- below 0), the line's own values taken from that row. Grouping keeps one row per
-- sub-account where a window over the lines would sort and number them all. The
-- sub-accounts are joined to it from its side (RIGHT JOIN), each found by its key, so
-- its rows need no index of their own.
--
-- Each sub-account's lines are then read once, through the lines' index on (sub_conta_id,
-- data, reg_no) that carries the amounts, and both totals summed in that one pass
-- (somas_agrupadas with no key: exact sums, as SUM adds, read back from its JSON): every
-- line when there is no opening; else the lines dated from the opening's day on (m),
-- corrected by e: the lines of that day that come before the opening line taken away, and
-- the lines without a date of their own added when their entry's date puts them after
-- it. e is empty for most sub-accounts; when it is not, the parts are added in whole
-- ten-thousandths, so each total is the very value one SUM over the counted lines gives.
-- The balance is the exact difference of the totals; each is a whole number when both
-- are. DISTINCT keeps the inner query whole, so the sums are not copied into the outer
-- expressions and run again, while a condition on the view still reaches the inner query
-- (one sub-account's lines alone).
DROP VIEW IF EXISTS vwZUR_VuvUdedez;
CREATE VIEW vwZUR_VuvUdedez AS
SELECT t.sub_conta_id, t.conta_id, t.subcodigo, t.descrit, t.obs,
       t.system, t.contacto_id, t.created_date, t.created_by,
       t.codigo, t.conta_descrit, t.codigo_descrit, t.codigo_completo,
       CASE WHEN t.e IS NULL THEN COALESCE(t.m ->> '$[0][0]', 0)
         WHEN typeof(t.m ->> '$[0][0]') <> 'real' AND typeof(t.e ->> '$[0][0]') <> 'real'
           THEN COALESCE(t.m ->> '$[0][0]', 0) + COALESCE(t.e ->> '$[0][0]', 0)
         ELSE (CAST(round(COALESCE(t.m ->> '$[0][0]', 0) * 10000) AS INTEGER)
               + CAST(round(COALESCE(t.e ->> '$[0][0]', 0) * 10000) AS INTEGER)) / 10000.0 END AS debito,
       CASE WHEN t.e IS NULL THEN COALESCE(t.m ->> '$[0][1]', 0)
         WHEN typeof(t.m ->> '$[0][1]') <> 'real' AND typeof(t.e ->> '$[0][1]') <> 'real'
           THEN COALESCE(t.m ->> '$[0][1]', 0) + COALESCE(t.e ->> '$[0][1]', 0)
         ELSE (CAST(round(COALESCE(t.m ->> '$[0][1]', 0) * 10000) AS INTEGER)
               + CAST(round(COALESCE(t.e ->> '$[0][1]', 0) * 10000) AS INTEGER)) / 10000.0 END AS credito,
       CASE WHEN typeof(t.m ->> '$[0][0]') <> 'real' AND typeof(t.m ->> '$[0][1]') <> 'real'
             AND (t.e IS NULL OR typeof(t.e ->> '$[0][0]') <> 'real' AND typeof(t.e ->> '$[0][1]') <> 'real')
           THEN COALESCE(t.m ->> '$[0][0]', 0) - COALESCE(t.m ->> '$[0][1]', 0)
                + COALESCE(t.e ->> '$[0][0]', 0) - COALESCE(t.e ->> '$[0][1]', 0)
         ELSE (CAST(round(COALESCE(t.m ->> '$[0][0]', 0) * 10000) AS INTEGER)
               - CAST(round(COALESCE(t.m ->> '$[0][1]', 0) * 10000) AS INTEGER)
               + CAST(round(COALESCE(t.e ->> '$[0][0]', 0) * 10000) AS INTEGER)
               - CAST(round(COALESCE(t.e ->> '$[0][1]', 0) * 10000) AS INTEGER)) / 10000.0 END AS saldo
FROM (SELECT DISTINCT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, s.obs,
             s.system, s.contacto_id, s.created_date, s.created_by,
             c.codigo,
             c.descrit AS conta_descrit,
             CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL
               ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END COLLATE UNICODE_NOCASE AS codigo_descrit,
             CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL
               ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END COLLATE UNICODE_NOCASE AS codigo_completo,
             CASE WHEN a.sub_conta_id IS NULL
               THEN (SELECT somas_agrupadas(0, d.debito, d.credito) FROM tbZUR_Vazideviriv_Details d
                     WHERE d.sub_conta_id = s.sub_conta_id)
               ELSE (SELECT somas_agrupadas(0, d.debito, d.credito) FROM tbZUR_Vazideviriv_Details d
                     WHERE d.sub_conta_id = s.sub_conta_id AND d.data >= a.data) END AS m,
             CASE WHEN a.sub_conta_id IS NOT NULL
               THEN NULLIF((SELECT somas_agrupadas(0, x.debito, x.credito)
                            FROM (SELECT -d.debito AS debito, -d.credito AS credito
                                  FROM tbZUR_Vazideviriv_Details d
                                  WHERE d.sub_conta_id = s.sub_conta_id AND d.data = a.data
                                    AND (d.reg_no IS NULL AND (a.reg_no IS NOT NULL OR d.diario_id < a.diario_id)
                                         OR d.reg_no < a.reg_no OR (d.reg_no = a.reg_no AND d.diario_id < a.diario_id))
                                  UNION ALL
                                  SELECT d.debito, d.credito
                                  FROM tbZUR_Vazideviriv_Details d
                                  JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
                                  WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NULL
                                    AND (v.data > a.data OR v.data = a.data
                                         AND (a.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id >= a.diario_id)
                                              OR d.reg_no > a.reg_no OR (d.reg_no = a.reg_no AND d.diario_id >= a.diario_id)))) x),
                           '[]') END AS e
      FROM (SELECT d.sub_conta_id,
                   max(COALESCE(d.data, v.data) || char(1) || printf('%020d%020d', COALESCE(d.reg_no + 1, 0), d.diario_id)),
                   COALESCE(d.data, v.data) AS data, d.reg_no, d.diario_id
            FROM tbZUR_Diario_Tipos j
            CROSS JOIN tbZUR_Vazideviriv v ON v.tipo_diario_id = j.tipo_diario_id
            CROSS JOIN tbZUR_Vazideviriv_Details d ON d.lancamento_id = v.lancamento_id
            WHERE lower(j.descrit) = 'abertura' AND d.sub_conta_id IS NOT NULL
              AND COALESCE(d.data, v.data) IS NOT NULL
            GROUP BY d.sub_conta_id) a
      RIGHT JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = a.sub_conta_id
      LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id) t;
GO
