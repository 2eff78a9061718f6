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

-- The opening journals (named "abertura" in any case). The planner reads the function's
-- answer when it estimates the view, so it knows how few entries the opening journals
-- hold and looks up their lines one entry at a time. A statement that calls it runs in
-- one process: the view is read by a single workstation's list, where starting parallel
-- workers takes longer than the whole reading.
CREATE OR REPLACE FUNCTION diarios_abertura() RETURNS integer[]
    LANGUAGE sql STABLE PARALLEL UNSAFE
    AS $$ SELECT COALESCE(array_agg(tipo_diario_id), '{}') FROM tbZUR_Diario_Tipos WHERE lower(descrit) = 'abertura' $$;
GO

-- Sub-accounts with their account's texts and the totals of their lines, counted as the
-- card's extract counts them: from the sub-account's last line in an opening journal,
-- that line included, in the order of date (the line's own, else its entry's: a draft's
-- lines have none yet), registration number (lines without one first) and line id;
-- every line when it has none. An opening line restates the balance the lines before it
-- hold, so those are not counted again. The opening lines (a: the last of each
-- sub-account) are found from the opening journals' entries, one short look-up each in
-- the index of the lines that have a sub-account, never from the whole ledger. The
-- lines with a date of their own are summed for each sub-account alone, in one pass
-- over ixDetails_sub_conta_ordem that starts at the opening line itself: the index holds
-- the lines in the extract's order (a line without a number carries the smallest
-- integer in its place, below every registration number), so the start is the index's
-- own bound and no line is tested again once read. Those without a date of their own
-- (r) are counted by their entry's date, in one short look-up of their own small index
-- for each sub-account (never a pass over every such line: a list filtered to one
-- sub-account reads its lines alone, however many drafts the ledger holds), and only
-- while the ledger holds such a line at all: a ledger without drafts pays nothing for
-- them (t: the two parts added only where the second is there). The rows come in the
-- sub-accounts' order, the order the opening lines come out of their look-up, so the
-- two are matched by merging.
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
LEFT JOIN (SELECT DISTINCT ON (d.sub_conta_id) d.sub_conta_id, COALESCE(d.data, v.data) AS data, d.reg_no, d.diario_id
           FROM tbZUR_Vazideviriv v
           JOIN tbZUR_Vazideviriv_Details d ON d.lancamento_id = v.lancamento_id
           WHERE v.tipo_diario_id = ANY (diarios_abertura()) AND d.sub_conta_id IS NOT NULL
             AND COALESCE(d.data, v.data) IS NOT NULL
           ORDER BY d.sub_conta_id, 2 DESC, d.reg_no DESC NULLS LAST, d.diario_id DESC) a
  ON a.sub_conta_id = s.sub_conta_id
LEFT JOIN LATERAL (SELECT SUM(d.debito) AS debito, SUM(d.credito) AS credito,
                          CASE WHEN EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details n
                                            WHERE n.data IS NULL AND n.sub_conta_id IS NOT NULL) THEN
                            (SELECT ARRAY[SUM(d.debito), SUM(d.credito)]
                             FROM tbZUR_Vazideviriv_Details d
                             LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
                             WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NULL
                               AND (a.sub_conta_id IS NULL OR v.data > a.data OR (v.data = a.data AND (a.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id >= a.diario_id)
                                  OR d.reg_no > a.reg_no OR (d.reg_no = a.reg_no AND d.diario_id >= a.diario_id)))))
                          END AS r
                   FROM tbZUR_Vazideviriv_Details d
                   WHERE d.sub_conta_id = s.sub_conta_id
                     AND (d.data, COALESCE(d.reg_no, -2147483648), d.diario_id)
                         >= (COALESCE(a.data, '-infinity'), COALESCE(a.reg_no, -2147483648), COALESCE(a.diario_id, -2147483648))) m ON true
CROSS JOIN LATERAL (SELECT CASE WHEN m.r IS NULL THEN COALESCE(m.debito, 0)
                              ELSE COALESCE(m.debito, 0) + COALESCE(m.r[1], 0) END AS debito,
                            CASE WHEN m.r IS NULL THEN COALESCE(m.credito, 0)
                              ELSE COALESCE(m.credito, 0) + COALESCE(m.r[2], 0) END AS credito) t
ORDER BY s.sub_conta_id;
GO
