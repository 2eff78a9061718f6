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
-- Each sub-account is worked out from its own lines, so that a look-up of one (by id or
-- by full code: the line editor, the card) reads that sub-account's lines and never the
-- others':
-- - its last opening line (a, with its entry av): its dated lines read backwards in the
--   extract's order through ixDetails_sub_conta_extrato, which carries each line's entry,
--   up to the first whose entry is in an opening journal (the opening entries listed once
--   for the statement); numbers order as numbers, negative ones too, and a line without
--   one comes below every number. Reading backwards stops at the opening line, so it
--   reads only the lines the totals count anyway, unless the last opening lies far back
--   or there is none. maior_por_chave (the engine's, platform/ado/SqliteFunctions) leaves
--   a statement's first sub-account to this search, looks the next few up itself with
--   the same search as text ('one', which also takes the lines without a date of their
--   own that belong to an opening entry, dated by it), and, when those searches proved
--   long, reads every opening line once ('all', through ixDetails_lancamento_subconta:
--   the greatest of date, number and line id per sub-account) and answers the rest of a
--   list from it (0: none); otherwise it leaves them to the search here (Null). While the
--   ledger holds lines without a date of their own (a draft's, looked for once through
--   ixDetails_sub_conta_sem_data), the search here, which reads dated lines only, is
--   never left to: maior_por_chave answers every sub-account itself.
-- - the totals (m): its dated lines from the opening's day on, through the same index,
--   those of that day that come before the opening line left out as they are read, and,
--   only while the ledger holds any (the second form, asked once per reading), its lines
--   without a date of their own counted by their entry's date (every one of them when it
--   has no opening line, even one whose entry has no date); the debit, the credit and the
--   balance summed in one pass (somas_e_saldo, the engine's: exact sums, as SUM adds, the
--   balance the exact difference of the two totals, read back from its JSON).
-- DISTINCT keeps the inner query whole, so the sums are not copied into the outer
-- expressions and run again, while a condition on the view still reaches the inner query.
DROP VIEW IF EXISTS vwZUR_VuvUdedez;
CREATE VIEW vwZUR_VuvUdedez AS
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
              FROM (SELECT d.debito, d.credito
                    FROM tbZUR_Vazideviriv_Details d
                    WHERE d.sub_conta_id = s.sub_conta_id AND d.data >= COALESCE(a.data, av.data, '')
                      AND (a.diario_id IS NULL OR d.data > COALESCE(a.data, av.data)
                           OR a.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id >= a.diario_id)
                           OR d.reg_no > a.reg_no OR d.reg_no = a.reg_no AND d.diario_id >= a.diario_id)
                    UNION ALL
                    SELECT d.debito, d.credito
                    FROM tbZUR_Vazideviriv_Details d
                    LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
                    WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NULL
                      AND (a.diario_id IS NULL OR v.data > COALESCE(a.data, av.data)
                           OR v.data = COALESCE(a.data, av.data)
                              AND (a.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id >= a.diario_id)
                                   OR d.reg_no > a.reg_no OR d.reg_no = a.reg_no AND d.diario_id >= a.diario_id))) x)
               ELSE (SELECT somas_e_saldo(d.debito, d.credito)
                    FROM tbZUR_Vazideviriv_Details d
                    WHERE d.sub_conta_id = s.sub_conta_id AND d.data >= COALESCE(a.data, av.data, '')
                      AND (a.diario_id IS NULL OR d.data > COALESCE(a.data, av.data)
                           OR a.reg_no IS NULL AND (d.reg_no IS NOT NULL OR d.diario_id >= a.diario_id)
                           OR d.reg_no > a.reg_no OR d.reg_no = a.reg_no AND d.diario_id >= a.diario_id)) END AS m
      FROM tbZUR_VuvUdedez s
      LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id
      LEFT JOIN tbZUR_Vazideviriv_Details a ON a.diario_id = COALESCE(
          maior_por_chave(s.sub_conta_id,
             'SELECT o.diario_id FROM (SELECT d.diario_id, d.data, d.reg_no
             FROM tbZUR_Vazideviriv_Details d CROSS JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
             WHERE d.sub_conta_id = ?1 AND d.data IS NOT NULL AND v.tipo_diario_id IN
             (SELECT j.tipo_diario_id FROM tbZUR_Diario_Tipos j WHERE lower(j.descrit) = ''abertura'')
             UNION ALL SELECT d.diario_id, v.data, d.reg_no
             FROM tbZUR_Vazideviriv_Details d CROSS JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
             WHERE d.sub_conta_id = ?1 AND d.data IS NULL AND v.data IS NOT NULL AND v.tipo_diario_id IN
             (SELECT j.tipo_diario_id FROM tbZUR_Diario_Tipos j WHERE lower(j.descrit) = ''abertura'')
             ORDER BY 2 DESC, 3 DESC, 1 DESC LIMIT 1) o',
             'SELECT d.sub_conta_id, d.diario_id, COALESCE(d.data, v.data), d.reg_no, d.diario_id
             FROM tbZUR_Diario_Tipos j CROSS JOIN tbZUR_Vazideviriv v ON v.tipo_diario_id = j.tipo_diario_id
             CROSS JOIN tbZUR_Vazideviriv_Details d ON d.lancamento_id = v.lancamento_id
             WHERE lower(j.descrit) = ''abertura'' AND d.sub_conta_id IS NOT NULL AND COALESCE(d.data, v.data) IS NOT NULL',
             0,
             NOT EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details n INDEXED BY ixDetails_sub_conta_sem_data
                         WHERE n.data IS NULL AND n.sub_conta_id IS NOT NULL)),
          (SELECT d.diario_id
           FROM tbZUR_Vazideviriv_Details d
           WHERE d.sub_conta_id = s.sub_conta_id AND d.data IS NOT NULL
             AND +d.lancamento_id IN (SELECT v.lancamento_id
                                      FROM tbZUR_Diario_Tipos j
                                      CROSS JOIN tbZUR_Vazideviriv v ON v.tipo_diario_id = j.tipo_diario_id
                                      WHERE lower(j.descrit) = 'abertura')
           ORDER BY d.data DESC, d.reg_no DESC, d.diario_id DESC
           LIMIT 1))
      LEFT JOIN tbZUR_Vazideviriv av ON av.lancamento_id = a.lancamento_id) t;
GO
