-- Views of the ledger database, server engine (PostgreSQL).
-- A pair "X - Y" follows the program's own rule: " - Y" when X is null, "X - " when Y is
-- null, null when both are.

-- VAT rates, kept by the suite's other modules in tbTaxas_Iva.
DROP VIEW IF EXISTS vwTaxas_Iva CASCADE;
CREATE VIEW vwTaxas_Iva AS
SELECT t.iva_id, t.descrit2, t.tx
FROM tbTaxas_Iva t;
GO

-- Insurance receipts, kept by the suite's other modules in tbClientes_Recibos, with the
-- client's name. seguradora_id is the insurer's contact id.
DROP VIEW IF EXISTS vwClientes_Recibos CASCADE;
CREATE VIEW vwClientes_Recibos AS
SELECT r.recibo_id, r.contacto_id, r.seguradora_id, r.recibo_no, r.apolice_no,
       r.premio_total, r.created_date, r.data_pag_ult,
       t.nome_union AS nome
FROM tbClientes_Recibos r
LEFT JOIN tbContactos t ON t.contacto_id = r.contacto_id;
GO

-- Communications, one row each, with who received it, the state's name (in the
-- words of the desk's categories) and the name of the contact it is about.
DROP VIEW IF EXISTS vwContactos_Comunicacoes CASCADE;
CREATE VIEW vwContactos_Comunicacoes AS
SELECT m.comunicacao_id, m.estado_id, m.datahora, m.assunto, m.user_code, m.group_code,
       m.recebido_por,
       CASE WHEN m.estado_id <= 1 THEN 'Por resolver'
            WHEN m.estado_id = 2 THEN 'Respondido'
            WHEN m.estado_id > 2 THEN 'Resolvido' END::citext AS estado,
       t.nome_union AS contacto
FROM tbContactos_Comunicacoes m
LEFT JOIN tbContactos t ON t.contacto_id = m.contacto_id;
GO

-- Accounts with their code and description in one text.
DROP VIEW IF EXISTS vwZUR_Contas CASCADE;
CREATE VIEW vwZUR_Contas AS
SELECT c.conta_id,
       CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END::citext AS codigo_descrit
FROM tbZUR_Contas c;
GO

-- Entry headers with their journal's name; open entries included.
DROP VIEW IF EXISTS vwZUR_Vazideviriv CASCADE;
CREATE VIEW vwZUR_Vazideviriv AS
SELECT v.lancamento_id, v.lancamento_no, v.data, v.obs, v.tipo_diario_id,
       t.descrit AS tipo_diario,
       v.referencia, v.valor, v.finalizado, v.sistema, v.tipo_id, v.created_by
FROM tbZUR_Vazideviriv v
LEFT JOIN tbZUR_Diario_Tipos t ON t.tipo_diario_id = v.tipo_diario_id;
GO

-- Journal lines, open entries included, with the current account and
-- sub-account texts (not the snapshots kept on the line).
DROP VIEW IF EXISTS vwZUR_Vazideviriv_Details CASCADE;
CREATE VIEW vwZUR_Vazideviriv_Details AS
SELECT d.diario_id, d.lancamento_id, d.conta_id, d.sub_conta_id, d.reg_no, d.ano,
       d.codigo, d.descrit, d.ref, d.debito, d.credito, d.conciliado,
       d.iva, d.iva_tx_id, d.iva_base_tributavel, d.iva_apuramento, d.related_id, d.tipo_id,
       COALESCE(d.data, v.data) AS data,
       v.lancamento_no, v.tipo_diario_id, v.finalizado,
       t.descrit AS diario,
       i.tx AS iva_tx,
       CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END::citext AS codigo_completo_list,
       c.codigo AS conta_list,
       c.descrit AS conta_descrit_list,
       s.subcodigo AS sub_conta_list,
       s.descrit AS sub_conta_descrit_list,
       CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL AND s.descrit IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') || ' - ' || COALESCE(s.descrit, '')
       END::citext AS subcodigo_descrit
FROM tbZUR_Vazideviriv_Details d
LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
LEFT JOIN tbZUR_Diario_Tipos t ON t.tipo_diario_id = v.tipo_diario_id
LEFT JOIN tbZUR_Contas c ON c.conta_id = d.conta_id
LEFT JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = d.sub_conta_id
LEFT JOIN vwTaxas_Iva i ON i.iva_id = d.iva_tx_id;
GO

-- The opening journals (named "abertura" in any case). A statement that calls it runs in
-- one process: the view is read by a single workstation's list, where starting parallel
-- workers takes longer than the whole reading.
CREATE OR REPLACE FUNCTION diarios_abertura() RETURNS integer[]
    LANGUAGE sql STABLE PARALLEL UNSAFE
    AS $$ SELECT COALESCE(array_agg(tipo_diario_id), '{}') FROM tbZUR_Diario_Tipos WHERE lower(descrit) = 'abertura' $$;
GO

-- The part of a sub-account's totals that its lines without a date of their own (a
-- draft's) make, for the sub-account `sub` whose last dated opening line is (adata, an,
-- aid) (Null when it has none; `an` the line's number or the stand-in below, as
-- vwZUR_VuvUdedez gives them): [debit, credit] to add to the totals of its dated lines
-- from that line on. Such a line counts by its entry's date (every one when there is no
-- opening line, even one whose entry has no date); one in an opening entry that
-- comes after the dated opening line is the sub-account's last opening line instead, and
-- the dated lines between the two are then taken away. Called by the view only for a
-- sub-account that has such lines, so it is planned only when one does.
CREATE OR REPLACE FUNCTION vuvudedez_sem_data(sub integer, adata timestamp, an bigint, aid integer) RETURNS numeric[]
    LANGUAGE sql STABLE PARALLEL UNSAFE
    AS $$
WITH a2 AS (SELECT v.data, COALESCE(d.reg_no::bigint, -2147483649) AS n, d.diario_id
            FROM tbZUR_Vazideviriv_Details d
            JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
            WHERE d.sub_conta_id = sub AND d.data IS NULL AND v.data IS NOT NULL
              AND v.tipo_diario_id = ANY (diarios_abertura())
              AND (aid IS NULL OR (v.data, COALESCE(d.reg_no::bigint, -2147483649), d.diario_id) > (adata, an, aid))
            ORDER BY 1 DESC, 2 DESC, 3 DESC
            LIMIT 1),
     a AS (SELECT COALESCE(a2.data, adata) AS data, COALESCE(a2.n, an) AS n, COALESCE(a2.diario_id, aid) AS diario_id,
                  a2.diario_id IS NOT NULL AS later
           FROM (SELECT 1) one LEFT JOIN a2 ON true)
SELECT ARRAY[COALESCE(u.debito, 0) - COALESCE(p.debito, 0), COALESCE(u.credito, 0) - COALESCE(p.credito, 0)]
FROM a
CROSS JOIN LATERAL (SELECT SUM(d.debito) AS debito, SUM(d.credito) AS credito
                    FROM tbZUR_Vazideviriv_Details d
                    LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
                    WHERE d.sub_conta_id = sub AND d.data IS NULL
                      AND (a.diario_id IS NULL
                           OR (v.data, COALESCE(d.reg_no::bigint, -2147483649), d.diario_id) >= (a.data, a.n, a.diario_id))) u
CROSS JOIN LATERAL (SELECT SUM(d.debito) AS debito, SUM(d.credito) AS credito
                    FROM tbZUR_Vazideviriv_Details d
                    WHERE a.later AND d.sub_conta_id = sub
                      AND (d.data, COALESCE(d.reg_no::bigint, -2147483649), d.diario_id)
                          >= (COALESCE(adata, '-infinity'), COALESCE(an, -2147483649), COALESCE(aid, -2147483648))
                      AND (d.data, COALESCE(d.reg_no::bigint, -2147483649), d.diario_id) < (a.data, a.n, a.diario_id)) p
$$;
GO

-- Sub-accounts with their account's texts and the totals of their lines, counted as the
-- card's extract counts them: from the sub-account's last line in an opening journal,
-- that line included, in the order of date (the line's own, else its entry's: a draft's
-- lines have none yet), registration number (lines without one first) and line id;
-- every line when it has none. An opening line restates the balance the lines before it
-- hold, so those are not counted again.
--
-- Everything is worked out for each sub-account alone (LATERAL), from its own lines, so
-- that a look-up of one sub-account (by id or by full code: the line editor, the card)
-- reads that sub-account's lines and never the others'. Both reads go through
-- ixDetails_sub_conta_extrato, which holds the lines in the extract's order with their
-- entry and amounts; a line without a number carries -2147483649 in its place, a bigint
-- below every number the integer column can hold:
-- - a: its last dated opening line, its dated lines read backwards up to the first whose
--   entry is in an opening journal (the opening entries hashed once for the statement);
--   reading stops at the opening line, so it reads only the lines the totals count anyway.
-- - m: both totals in one pass that starts at the opening line itself (the index's own
--   bound), and, only for a sub-account that has lines without a date of their own,
--   what vuvudedez_sem_data adds for those.
DROP VIEW IF EXISTS vwZUR_VuvUdedez CASCADE;
CREATE VIEW vwZUR_VuvUdedez AS
SELECT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, s.obs,
       s.system, s.contacto_id, s.created_date, s.created_by,
       c.codigo,
       c.descrit AS conta_descrit,
       CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END::citext AS codigo_descrit,
       CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL
         ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END::citext AS codigo_completo,
       t.debito, t.credito, t.debito - t.credito AS saldo
FROM tbZUR_VuvUdedez s
LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id
LEFT JOIN LATERAL (SELECT d.data, COALESCE(d.reg_no::bigint, -2147483649) AS n, d.diario_id
                   FROM tbZUR_Vazideviriv_Details d
                   WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NOT NULL
                     AND (d.lancamento_id IN (SELECT v.lancamento_id FROM tbZUR_Vazideviriv v
                                              WHERE v.tipo_diario_id = ANY (diarios_abertura()))) IS TRUE
                   ORDER BY d.data DESC, COALESCE(d.reg_no::bigint, -2147483649) DESC, d.diario_id DESC
                   LIMIT 1) a ON true
LEFT JOIN LATERAL (SELECT SUM(d.debito) AS debito, SUM(d.credito) AS credito,
                          CASE WHEN EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details x
                                            WHERE x.sub_conta_id = s.sub_conta_id AND x.data IS NULL)
                            THEN vuvudedez_sem_data(s.sub_conta_id, a.data, a.n, a.diario_id) END AS r
                   FROM tbZUR_Vazideviriv_Details d
                   WHERE d.sub_conta_id = s.sub_conta_id
                     AND (d.data, COALESCE(d.reg_no::bigint, -2147483649), d.diario_id)
                         >= (COALESCE(a.data, '-infinity'), COALESCE(a.n, -2147483649), COALESCE(a.diario_id, -2147483648))) m ON true
CROSS JOIN LATERAL (SELECT COALESCE(m.debito, 0) + COALESCE(m.r[1], 0) AS debito,
                           COALESCE(m.credito, 0) + COALESCE(m.r[2], 0) AS credito) t;
GO
