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
-- Each sub-account is worked out from its own lines, so that a look-up of one by its id
-- (the line editor, the card) reads that sub-account's lines and never the others':
-- - its last opening line (a, with its entry av): its dated lines read backwards in the
--   extract's order through ixDetails_sub_conta_extrato, which carries each line's entry,
--   up to the first whose entry is one of the opening entries (aberturas, gathered once
--   for the statement); numbers order as numbers, negative ones too, and a line without
--   one comes below every number. Reading backwards stops at the opening line, so it
--   reads only the lines the totals count anyway, unless the last opening lies far back
--   or there is none; with none, no line is joined. A line without a date of its own (a
--   draft's, found through ixDetails_sub_conta_sem_data, which holds only those) that
--   belongs to an opening entry, dated by it, is the opening line instead when no dated
--   opening line comes after it.
-- - the totals (m): its dated lines from the opening's day on, through the same index,
--   those of that day that come before the opening line left out as they are read, and,
--   only while the ledger holds lines without a date of their own (asked once per
--   reading), those too, dated by their entry (every one of them when there is no opening
--   line, even one whose entry has no date). The condition "from the opening line on" is
--   written in each form, alike: passing every line of a ledger without such lines
--   through the second form alone made the broker's list (20,000 sub-accounts, ten yearly
--   openings, 400,000 other lines) 5-7% slower (wall-time medians, both views read in
--   turn; 1.06 on both shapes of its openings) and 7-9% more instructions, over the 5%
--   that writing the condition once is worth, so the first form stays for such a ledger.
--   The schema test checks the same cases on a ledger without lines lacking a date of
--   their own and again with them, so a change in either form fails it.
--   The debit, the credit and the balance are summed in one pass (somas_e_saldo, the
--   engine's: exact sums, as SUM adds, the balance the exact difference of the two
--   totals, read back from its JSON).
-- DISTINCT keeps the inner query whole, so the sums are not copied into the outer
-- expressions and run again, while a condition on the view still reaches the inner query.
DROP VIEW IF EXISTS vwZUR_VuvUdedez;
CREATE VIEW vwZUR_VuvUdedez AS
WITH aberturas (lancamento_id) AS
    (SELECT v.lancamento_id
     FROM tbZUR_Diario_Tipos j
     CROSS JOIN tbZUR_Vazideviriv v ON v.tipo_diario_id = j.tipo_diario_id
     WHERE lower(j.descrit) = 'abertura')
SELECT t.sub_conta_id, t.conta_id, t.subcodigo, t.descrit, t.obs,
       t.system, t.contacto_id, t.created_date, t.created_by,
       t.codigo, t.conta_descrit, t.codigo_descrit, t.codigo_completo,
       COALESCE(t.m ->> '$[0][0]', 0) AS debito,
       COALESCE(t.m ->> '$[0][1]', 0) AS credito,
       COALESCE(t.m ->> '$[0][2]', 0) AS saldo
FROM (SELECT DISTINCT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, s.obs,
             s.system, s.contacto_id, s.created_date, s.created_by,
             c.codigo,
             c.descrit AS conta_descrit,
             CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL
               ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END COLLATE UNICODE_NOCASE AS codigo_descrit,
             CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL
               ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END COLLATE UNICODE_NOCASE AS codigo_completo,
             CASE WHEN EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details n INDEXED BY ixDetails_sub_conta_sem_data
                               WHERE n.data IS NULL AND n.sub_conta_id IS NOT NULL)
               THEN (SELECT somas_e_saldo(x.debito, x.credito)
                     FROM (SELECT d.data, d.reg_no, d.diario_id, d.debito, d.credito
                           FROM tbZUR_Vazideviriv_Details d
                           WHERE d.sub_conta_id = s.sub_conta_id AND d.data >= COALESCE(a.data, av.data, '')
                           UNION ALL
                           SELECT v.data, d.reg_no, d.diario_id, d.debito, d.credito
                           FROM tbZUR_Vazideviriv_Details d INDEXED BY ixDetails_sub_conta_sem_data
                           LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
                           WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NULL) x
                     WHERE a.diario_id IS NULL OR x.data > COALESCE(a.data, av.data)
                        OR x.data = COALESCE(a.data, av.data)
                           AND (a.reg_no IS NULL AND (x.reg_no IS NOT NULL OR x.diario_id >= a.diario_id)
                                OR x.reg_no > a.reg_no OR x.reg_no = a.reg_no AND x.diario_id >= a.diario_id))
               ELSE (SELECT somas_e_saldo(d.debito, d.credito)
                     FROM tbZUR_Vazideviriv_Details d
                     WHERE d.sub_conta_id = s.sub_conta_id AND d.data >= COALESCE(a.data, av.data, '')
                       AND (a.diario_id IS NULL OR d.data > COALESCE(a.data, av.data)
                            OR a.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id >= a.diario_id)
                            OR d.reg_no > a.reg_no OR d.reg_no = a.reg_no AND d.diario_id >= a.diario_id)) END AS m
      FROM tbZUR_VuvUdedez s
      LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id
      LEFT JOIN tbZUR_Vazideviriv_Details a ON a.diario_id = COALESCE(
          (SELECT u.diario_id
           FROM tbZUR_Vazideviriv_Details u INDEXED BY ixDetails_sub_conta_sem_data
           CROSS JOIN tbZUR_Vazideviriv uv ON uv.lancamento_id = u.lancamento_id
           WHERE u.sub_conta_id = s.sub_conta_id AND u.data IS NULL AND uv.data IS NOT NULL
             AND +u.lancamento_id IN aberturas
             AND NOT EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details d
                             WHERE d.sub_conta_id = s.sub_conta_id AND d.data >= uv.data AND +d.lancamento_id IN aberturas
                               AND (d.data > uv.data OR u.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id > u.diario_id)
                                    OR d.reg_no > u.reg_no OR d.reg_no = u.reg_no AND d.diario_id > u.diario_id))
           ORDER BY uv.data DESC, u.reg_no DESC, u.diario_id DESC
           LIMIT 1),
          (SELECT d.diario_id
           FROM tbZUR_Vazideviriv_Details d
           WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NOT NULL AND +d.lancamento_id IN aberturas
           ORDER BY d.data DESC, d.reg_no DESC, d.diario_id DESC
           LIMIT 1))
      LEFT JOIN tbZUR_Vazideviriv av ON av.lancamento_id = a.lancamento_id) t;
GO
