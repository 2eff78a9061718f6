-- Stored procedures of the ledger database, embedded engine (SQLite).
-- The engine keeps each procedure as a query in tbProcedures: Connection::openProcedure
-- finds it by name (any letter case), binds the arguments by name, in the order that
-- `parameters` lists them (arguments left out are Null), and reads its rows. Dates
-- arrive as text 'yyyy-MM-dd HH:mm:ss'. Running this script again replaces the queries.
-- What each procedure returns: docs/procedures.md.
CREATE TABLE IF NOT EXISTS tbProcedures (
    name       TEXT COLLATE NOCASE PRIMARY KEY,
    parameters TEXT,
    body       TEXT
);
GO

-- The trial balance: one query for the three kinds, which differ only in the journals
-- whose entries count (the CTE tipo). The query text after it is the same on both engines
-- but for the parameters (the CTE par) and the pass over the lines (grupos, movimentos),
-- each written for its engine.
INSERT OR REPLACE INTO tbProcedures (name, parameters, body)
SELECT k.name,
       '@Data_Inicio,@Data_Fim,@Only_Values,@Nivel,@Vuvudedez,@Conta_Inicio,@Conta_Fim' || k.mais,
       'WITH tipo AS (' || k.tipo || '),' || char(10) || q.body
FROM (SELECT 'spGET_BALANCETE_NORMAL' AS name, '' AS mais,
             'SELECT ''Encerramento'' AS excluir, NULL AS incluir, 1 AS sem_diario' AS tipo
      UNION ALL SELECT 'spGET_BALANCETE_REGULARIZACOES' AS name, '' AS mais,
             'SELECT NULL AS excluir, ''Regulariza%'' AS incluir, 0 AS sem_diario' AS tipo
      -- The closing trial balance also takes the accumulated columns' own period
      -- (@Data_Inicio_AC, @Data_Fim_AC: Null in the kinds that do not take them).
      UNION ALL SELECT 'spGET_BALANCETE_ENCERRAMENTO' AS name, ',@Data_Inicio_AC,@Data_Fim_AC' AS mais,
             'SELECT NULL AS excluir, NULL AS incluir, 1 AS sem_diario' AS tipo) k,
     (SELECT 'par AS (
    -- The accumulated span: from the start of the period''s first year, unless given.
    SELECT @Data_Inicio AS data_inicio, @Data_Fim AS data_fim,
           COALESCE(@Data_Inicio_AC, substr(@Data_Inicio, 1, 4) || ''-01-01 00:00:00'') AS inicio_ac,
           COALESCE(@Data_Fim_AC, @Data_Fim) AS fim_ac,
           @Only_Values AS only_values, @Nivel AS nivel, @Vuvudedez AS vuvudedez,
           @Conta_Inicio AS conta_inicio, @Conta_Fim AS conta_fim
),
diarios AS MATERIALIZED (
    -- Whether the entries of each journal count.
    SELECT j.tipo_diario_id,
           CASE WHEN (t.excluir IS NULL OR j.descrit IS NULL OR j.descrit <> t.excluir)
                 AND (t.incluir IS NULL OR j.descrit LIKE t.incluir) THEN 1 ELSE 0 END AS conta
    FROM tbZUR_Diario_Tipos j CROSS JOIN tipo t
),
grupos AS (
    -- The lines of finalised entries in the span whose journal counts, summed per account,
    -- sub-account and where the line falls: 1 in the period, 2 in the accumulated span, 3
    -- in both. In the usual case (simples) every line of the span is in the accumulated
    -- span, and in the period from its first day on: one test tells where it falls.
    -- The bounds that every line meets are written from the arguments as par writes them,
    -- so the engine works them out once before the first line; the journals are read
    -- once (id sets). Every line is tested against fixed values before its entry is looked
    -- up.
    -- +d.data: the dates are text; compared without the column''s numeric affinity, the
    -- bounds are not tried as numbers on every line.
    -- The lines are read in table order (never through the account index, a random read
    -- per line) and summed as they are read (somas_agrupadas, one row holding the groups),
    -- not sorted by account first. The sub-account is a key only when the call lists
    -- sub-accounts: otherwise only the accounts'' sums are read, and fewer groups cost less.
    SELECT somas_agrupadas(3, d.conta_id, CASE WHEN @Vuvudedez = 1 THEN d.sub_conta_id END,
               CASE WHEN COALESCE(@Data_Inicio_AC, substr(@Data_Inicio, 1, 4) || ''-01-01 00:00:00'') <= @Data_Inicio
                         AND COALESCE(@Data_Fim_AC, @Data_Fim) = @Data_Fim
                    THEN CASE WHEN +d.data >= @Data_Inicio THEN 3 ELSE 2 END
                    ELSE CASE WHEN +d.data >= (SELECT data_inicio FROM par) AND +d.data <= (SELECT data_fim FROM par) THEN 1 ELSE 0 END
                         + CASE WHEN +d.data >= (SELECT inicio_ac FROM par) AND +d.data <= (SELECT fim_ac FROM par) THEN 2 ELSE 0 END
               END,
               d.debito, d.credito) AS grupos
    FROM tbZUR_Vazideviriv_Details d
    JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
    WHERE +d.data >= min(@Data_Inicio, COALESCE(@Data_Inicio_AC, substr(@Data_Inicio, 1, 4) || ''-01-01 00:00:00''))
      AND +d.data <= max(@Data_Fim, COALESCE(@Data_Fim_AC, @Data_Fim))
      AND (v.finalizado IS NULL OR v.finalizado <> 0)
      AND CASE WHEN v.tipo_diario_id IN (SELECT tipo_diario_id FROM diarios WHERE conta = 1) THEN 1
               WHEN v.tipo_diario_id IN (SELECT tipo_diario_id FROM diarios) THEN 0
               ELSE (SELECT sem_diario FROM tipo) END = 1
),
movimentos AS (
    -- The groups as rows: [conta_id, sub_conta_id, onde, debito, credito]. The ids as
    -- INTEGER, the ids'' own affinity, so that the engine can index them where they are
    -- joined to the tables (a value read from JSON has none, and is then looked for row
    -- by row).
    SELECT CAST(g.value ->> 0 AS INTEGER) AS conta_id, CAST(g.value ->> 1 AS INTEGER) AS sub_conta_id,
           g.value ->> 2 AS onde,
           g.value ->> 3 AS debito, g.value ->> 4 AS credito
    FROM grupos CROSS JOIN json_each(grupos.grupos) g
),
linhas AS MATERIALIZED (
    -- Per account and sub-account: the period''s and the accumulated amounts.
    SELECT m.conta_id, m.sub_conta_id,
           SUM(CASE WHEN m.onde IN (1, 3) THEN m.debito END) AS debitos,
           SUM(CASE WHEN m.onde IN (1, 3) THEN m.credito END) AS creditos,
           SUM(CASE WHEN m.onde >= 2 THEN m.debito END) AS debitos_ac,
           SUM(CASE WHEN m.onde >= 2 THEN m.credito END) AS creditos_ac
    FROM movimentos m
    GROUP BY m.conta_id, m.sub_conta_id
),
contas AS MATERIALIZED (
    -- By account code; made once (somas reads it once per level).
    SELECT c.codigo, SUM(l.debitos) AS debitos, SUM(l.creditos) AS creditos,
           SUM(l.debitos_ac) AS debitos_ac, SUM(l.creditos_ac) AS creditos_ac
    FROM linhas l JOIN tbZUR_Contas c ON c.conta_id = l.conta_id
    GROUP BY c.codigo
),
niveis (k) AS (VALUES (1), (2), (3), (4), (5), (6), (7)),
somas AS (
    -- Rolled up to every code prefix down to the level: an account''s own lines and
    -- all its descendants''.
    -- The prefix as text: a column the engine can index when joined to the accounts.
    SELECT CAST(substr(s.codigo, 1, n.k) AS TEXT) AS prefixo, SUM(s.debitos) AS debitos,
           SUM(s.creditos) AS creditos, SUM(s.debitos_ac) AS debitos_ac,
           SUM(s.creditos_ac) AS creditos_ac
    FROM contas s CROSS JOIN par p JOIN niveis n ON n.k <= length(s.codigo) AND n.k <= p.nivel
    GROUP BY substr(s.codigo, 1, n.k)
),
listadas AS (
    -- The accounts listed: down to the level, between the bounds.
    SELECT c.codigo, c.descrit
    FROM tbZUR_Contas c CROSS JOIN par p
    WHERE length(c.codigo) >= 1 AND length(c.codigo) <= p.nivel
      AND c.codigo >= p.conta_inicio AND c.codigo <= p.conta_fim
),
anfitrioes AS (
    -- Each sub-account''s host: the deepest listed account among its account and that
    -- account''s ancestors.
    SELECT s.sub_conta_id, MAX(n.k) AS k
    FROM tbZUR_VuvUdedez s
    CROSS JOIN par p
    JOIN tbZUR_Contas c ON c.conta_id = s.conta_id
    JOIN niveis n ON n.k <= length(c.codigo)
    JOIN listadas a ON a.codigo = substr(c.codigo, 1, n.k)
    WHERE p.vuvudedez = 1
    GROUP BY s.sub_conta_id
),
subcontas AS (
    SELECT l.sub_conta_id, SUM(l.debitos) AS debitos, SUM(l.creditos) AS creditos,
           SUM(l.debitos_ac) AS debitos_ac, SUM(l.creditos_ac) AS creditos_ac
    FROM linhas l
    GROUP BY l.sub_conta_id
),
mapa AS (
    SELECT substr(a.codigo, 1, 1) AS classe, CAST(a.codigo AS TEXT) AS codigo,
           CAST(a.descrit AS TEXT) AS descrit, 2 * (length(a.codigo) - 1) AS recuo,
           COALESCE(m.debitos, 0) AS debitos, COALESCE(m.creditos, 0) AS creditos,
           COALESCE(m.debitos_ac, 0) AS debitos_ac, COALESCE(m.creditos_ac, 0) AS creditos_ac,
           CAST(a.codigo AS TEXT) AS chave, 0 AS ordem
    FROM listadas a LEFT JOIN somas m ON m.prefixo = a.codigo
    UNION ALL
    SELECT NULL, CAST(c.codigo || COALESCE(s.subcodigo, '''') AS TEXT),
           CAST(s.descrit AS TEXT), 2 * h.k,
           COALESCE(m.debitos, 0), COALESCE(m.creditos, 0),
           COALESCE(m.debitos_ac, 0), COALESCE(m.creditos_ac, 0),
           CAST(substr(c.codigo, 1, h.k) AS TEXT), 1
    FROM anfitrioes h
    JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = h.sub_conta_id
    JOIN tbZUR_Contas c ON c.conta_id = s.conta_id
    LEFT JOIN subcontas m ON m.sub_conta_id = s.sub_conta_id
)
SELECT r.classe, r.codigo,
       substr(''                '', 1, r.recuo) || r.codigo || '' - '' || COALESCE(r.descrit, '''') AS codigo_descrit_idented,
       r.codigo || '' - '' || COALESCE(r.descrit, '''') AS codigo_descrit,
       r.descrit,
       -- The balances to the ten-thousandth: a subtraction of two reals can land beside
       -- the real nearest to the exact balance, which then shows a cent off.
       r.debitos, r.creditos, round(r.debitos - r.creditos, 4) AS saldo,
       r.debitos_ac, r.creditos_ac, round(r.debitos_ac - r.creditos_ac, 4) AS saldo_ac
FROM mapa r CROSS JOIN par p
-- Only_Values drops the rows without any amount (their balances are then 0 too).
WHERE p.only_values <> 1
   OR r.debitos <> 0 OR r.creditos <> 0 OR r.debitos_ac <> 0 OR r.creditos_ac <> 0
ORDER BY r.chave, r.ordem, r.codigo' AS body) q;
GO

-- The balance sheet's figures: one row per sub-account (lines without one: per account)
-- with the statement lines its account links to and its balances of two periods.
-- The closing journal is left out: the net result comes from the closing trial balance.
-- So are the accounts that net result reads (8181 and the accounts below it, when the
-- chart has 8181): the statement takes every line of theirs, of every journal, from it,
-- and a line there would otherwise count twice in the line its account links to.
INSERT OR REPLACE INTO tbProcedures (name, parameters, body) VALUES ('spGET_BALANCO',
'@Data_Inicio,@Data_Fim,@Data_Inicio_AC,@Data_Fim_AC',
'WITH RECURSIVE par AS (
    SELECT @Data_Inicio AS data_inicio, @Data_Fim AS data_fim,
           @Data_Inicio_AC AS inicio_ac, @Data_Fim_AC AS fim_ac
),
linhas AS (
    -- The lines of finalised entries in either period, every journal but the closing
    -- one: debits less credits per account and sub-account and where the line falls (1 in
    -- the first period, 2 in the second, 3 in both). The bounds and the closing journal
    -- are read once, so every line is tested against fixed values before its entry is
    -- looked up.
    -- +d.data: the dates are text; compared without the column''s numeric affinity, the
    -- bounds are not tried as numbers on every line.
    SELECT d.conta_id, d.sub_conta_id,
           CASE WHEN +d.data >= (SELECT data_inicio FROM par) AND +d.data <= (SELECT data_fim FROM par) THEN 1 ELSE 0 END
           + CASE WHEN +d.data >= (SELECT inicio_ac FROM par) AND +d.data <= (SELECT fim_ac FROM par) THEN 2 ELSE 0 END AS onde,
           SUM(COALESCE(d.debito, 0) - COALESCE(d.credito, 0)) AS saldo
    FROM tbZUR_Vazideviriv_Details d
    JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
    WHERE ((+d.data >= (SELECT data_inicio FROM par) AND +d.data <= (SELECT data_fim FROM par))
           OR (+d.data >= (SELECT inicio_ac FROM par) AND +d.data <= (SELECT fim_ac FROM par)))
      AND (v.finalizado IS NULL OR v.finalizado <> 0)
      AND (v.tipo_diario_id IS NULL
           OR v.tipo_diario_id NOT IN (SELECT tipo_diario_id FROM tbZUR_Diario_Tipos WHERE descrit = ''Encerramento''))
    -- +d.conta_id: the lines are read in table order and grouped apart, never through
    -- the account index (a random read per line).
    GROUP BY +d.conta_id, d.sub_conta_id, onde
),
movimentos AS (
    -- Debits less credits of each period.
    SELECT l.conta_id, l.sub_conta_id,
           SUM(CASE WHEN l.onde IN (1, 3) THEN l.saldo ELSE 0 END) AS saldo,
           SUM(CASE WHEN l.onde >= 2 THEN l.saldo ELSE 0 END) AS saldo_ac
    FROM linhas l
    GROUP BY l.conta_id, l.sub_conta_id
),
niveis (k) AS (
    SELECT 1 UNION ALL SELECT k + 1 FROM niveis WHERE k < (SELECT MAX(length(codigo)) FROM tbZUR_Contas)
),
candidatas AS (
    -- The account and its ancestors (its code less its last characters) that link to a
    -- statement line; a blank link is no link.
    SELECT c.conta_id, a.conta_activo, a.conta_passivo,
           ROW_NUMBER() OVER (PARTITION BY c.conta_id ORDER BY n.k DESC, a.conta_id) AS ordem
    FROM (SELECT DISTINCT conta_id FROM movimentos) m
    JOIN tbZUR_Contas c ON c.conta_id = m.conta_id
    JOIN niveis n ON n.k <= length(c.codigo)
    JOIN tbZUR_Contas a ON a.codigo = substr(c.codigo, 1, n.k)
    WHERE trim(COALESCE(a.conta_activo, '''')) <> '''' OR trim(COALESCE(a.conta_passivo, '''')) <> ''''
),
ligacoes AS (
    -- The nearest of them.
    SELECT conta_id, NULLIF(trim(conta_activo), '''') AS conta_activo, NULLIF(trim(conta_passivo), '''') AS conta_passivo
    FROM candidatas WHERE ordem = 1
)
SELECT CAST(COALESCE(c.codigo, '''') || COALESCE(s.subcodigo, '''') AS TEXT) AS codigo,
       m.conta_id, m.sub_conta_id,
       CAST(g.conta_activo AS TEXT) AS conta_activo, CAST(g.conta_passivo AS TEXT) AS conta_passivo,
       m.saldo, m.saldo_ac,
       CASE WHEN m.saldo > 0 THEN m.saldo ELSE 0 END AS saldo_devedor,
       CASE WHEN m.saldo_ac > 0 THEN m.saldo_ac ELSE 0 END AS saldo_devedor_ac,
       CASE WHEN m.saldo < 0 THEN -m.saldo ELSE 0 END AS saldo_credor,
       CASE WHEN m.saldo_ac < 0 THEN -m.saldo_ac ELSE 0 END AS saldo_credor_ac
FROM movimentos m
JOIN ligacoes g ON g.conta_id = m.conta_id
JOIN tbZUR_Contas c ON c.conta_id = m.conta_id
LEFT JOIN tbZUR_VuvUdedez s ON s.sub_conta_id = m.sub_conta_id
WHERE NOT (substr(c.codigo, 1, 4) = ''8181'' AND EXISTS (SELECT 1 FROM tbZUR_Contas r WHERE r.codigo = ''8181''))
ORDER BY 1, m.sub_conta_id');
GO

-- The income statement's figures: the same per account.
INSERT OR REPLACE INTO tbProcedures (name, parameters, body) VALUES ('spGET_LUMET',
'@Data_Inicio,@Data_Fim,@Data_Inicio_AC,@Data_Fim_AC',
'WITH RECURSIVE par AS (
    SELECT @Data_Inicio AS data_inicio, @Data_Fim AS data_fim,
           @Data_Inicio_AC AS inicio_ac, @Data_Fim_AC AS fim_ac
),
linhas AS (
    -- The lines of finalised entries in either period, every journal but the closing
    -- one: debits less credits per account and where the line falls (1 in
    -- the first period, 2 in the second, 3 in both). The bounds and the closing journal
    -- are read once, so every line is tested against fixed values before its entry is
    -- looked up.
    -- +d.data: the dates are text; compared without the column''s numeric affinity, the
    -- bounds are not tried as numbers on every line.
    SELECT d.conta_id,
           CASE WHEN +d.data >= (SELECT data_inicio FROM par) AND +d.data <= (SELECT data_fim FROM par) THEN 1 ELSE 0 END
           + CASE WHEN +d.data >= (SELECT inicio_ac FROM par) AND +d.data <= (SELECT fim_ac FROM par) THEN 2 ELSE 0 END AS onde,
           SUM(COALESCE(d.debito, 0) - COALESCE(d.credito, 0)) AS saldo
    FROM tbZUR_Vazideviriv_Details d
    JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
    WHERE ((+d.data >= (SELECT data_inicio FROM par) AND +d.data <= (SELECT data_fim FROM par))
           OR (+d.data >= (SELECT inicio_ac FROM par) AND +d.data <= (SELECT fim_ac FROM par)))
      AND (v.finalizado IS NULL OR v.finalizado <> 0)
      AND (v.tipo_diario_id IS NULL
           OR v.tipo_diario_id NOT IN (SELECT tipo_diario_id FROM tbZUR_Diario_Tipos WHERE descrit = ''Encerramento''))
    -- +d.conta_id: the lines are read in table order and grouped apart, never through
    -- the account index (a random read per line).
    GROUP BY +d.conta_id, onde
),
movimentos AS (
    -- Debits less credits of each period.
    SELECT l.conta_id,
           SUM(CASE WHEN l.onde IN (1, 3) THEN l.saldo ELSE 0 END) AS saldo,
           SUM(CASE WHEN l.onde >= 2 THEN l.saldo ELSE 0 END) AS saldo_ac
    FROM linhas l
    GROUP BY l.conta_id
),
niveis (k) AS (
    SELECT 1 UNION ALL SELECT k + 1 FROM niveis WHERE k < (SELECT MAX(length(codigo)) FROM tbZUR_Contas)
),
candidatas AS (
    -- The account and its ancestors (its code less its last characters) that link to a
    -- statement line; a blank link is no link.
    SELECT c.conta_id, a.conta_activo, a.conta_passivo,
           ROW_NUMBER() OVER (PARTITION BY c.conta_id ORDER BY n.k DESC, a.conta_id) AS ordem
    FROM (SELECT DISTINCT conta_id FROM movimentos) m
    JOIN tbZUR_Contas c ON c.conta_id = m.conta_id
    JOIN niveis n ON n.k <= length(c.codigo)
    JOIN tbZUR_Contas a ON a.codigo = substr(c.codigo, 1, n.k)
    WHERE trim(COALESCE(a.conta_activo, '''')) <> '''' OR trim(COALESCE(a.conta_passivo, '''')) <> ''''
),
ligacoes AS (
    -- The nearest of them.
    SELECT conta_id, NULLIF(trim(conta_activo), '''') AS conta_activo, NULLIF(trim(conta_passivo), '''') AS conta_passivo
    FROM candidatas WHERE ordem = 1
)
SELECT CAST(c.codigo AS TEXT) AS codigo, m.conta_id,
       CAST(g.conta_activo AS TEXT) AS conta_activo, CAST(g.conta_passivo AS TEXT) AS conta_passivo,
       m.saldo, m.saldo_ac
FROM movimentos m
JOIN ligacoes g ON g.conta_id = m.conta_id
JOIN tbZUR_Contas c ON c.conta_id = m.conta_id
ORDER BY 1');
GO
