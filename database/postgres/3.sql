-- Stored procedures of the ledger database, server engine (PostgreSQL): functions that
-- Connection::openProcedure calls with its arguments bound. Dates arrive as text
-- 'yyyy-MM-dd HH:mm:ss' and become timestamps here. Running this script again replaces
-- them. What each procedure returns: docs/procedures.md.
--
-- Each procedure the program calls runs its query in PL/pgSQL (RETURN QUERY) under two
-- settings of its own, kept to the call by the function's SET clause:
-- - jit = off. The server compiles any statement whose estimated cost passes
--   jit_above_cost into machine code first, a few hundred milliseconds for these
--   queries, which is more than such a compilation saves on a ledger's passes; the
--   cost passes the mark once the lines run into the millions, or fewer when the table
--   holds the dead rows of deleted or changed lines.
-- - plan_cache_mode = force_custom_plan. The query is planned at every call with the
--   call's own values (the dates, the bounds, the flags), a few milliseconds: after some
--   calls the server would otherwise try one plan for any values, which takes the dates
--   for a range of a few hundred lines and reads the lines one by one.
-- The trial balance's three procedures add a third:
-- - enable_hashagg = off. Their sums go through several groupings (per account and
--   sub-account, per account, per code prefix), each of a few thousand groups with four
--   amounts. Grouped by hashing, every group keeps four exact-sum states in memory, about
--   1.5 kB a group, taken afresh from the system at each call; sorting those few
--   thousand rows and summing them in order costs less, and the pass over the lines
--   costs about the same either way.
-- The query itself is written once for the planner (below): the bounds reach it as
-- values, so it estimates how many lines the span holds.

-- The trial balance: one query for the three kinds, which differ only in the journals
-- whose entries count (the CTE tipo). The query text after it is the same on both engines
-- but for the parameters (the CTE par) and the pass over the lines (linhas), written here
-- for this engine's planner: the dates are timestamp arguments (the text the program binds
-- becomes one when the call is planned), tipo and par are not materialized, so the bounds
-- reach the planner as values and no line converts text; and the function is parallel
-- safe (it only reads), so a call may scan the lines with several workers. It is a plain
-- SQL function, which the planner writes into the query of the procedure that calls it.
-- Its row; dropping the type drops the functions that return it.
DROP TYPE IF EXISTS balancete_linha CASCADE;
CREATE TYPE balancete_linha AS (
    classe text, codigo text, codigo_descrit_idented text, codigo_descrit text, descrit text,
    debitos numeric, creditos numeric, saldo numeric,
    debitos_ac numeric, creditos_ac numeric, saldo_ac numeric
);
GO

CREATE FUNCTION balancete_linhas(
    p_excluir text, p_incluir text, p_sem_diario integer,
    p_data_inicio timestamp, p_data_fim timestamp, p_only_values integer, p_nivel integer,
    p_vuvudedez integer, p_conta_inicio text, p_conta_fim text,
    p_data_inicio_ac timestamp DEFAULT NULL, p_data_fim_ac timestamp DEFAULT NULL)
RETURNS SETOF balancete_linha
LANGUAGE sql STABLE PARALLEL SAFE AS $$
WITH tipo AS NOT MATERIALIZED (
    SELECT p_excluir::citext AS excluir, p_incluir::citext AS incluir, p_sem_diario AS sem_diario,
           p_data_inicio_ac AS inicio_ac, p_data_fim_ac AS fim_ac
),
par AS NOT MATERIALIZED (
    SELECT d.data_inicio, d.data_fim, d.inicio_ac, d.fim_ac,
           LEAST(d.data_inicio, d.inicio_ac) AS desde, GREATEST(d.data_fim, d.fim_ac) AS ate,
           p_only_values AS only_values, p_nivel AS nivel, p_vuvudedez AS vuvudedez,
           p_conta_inicio::citext AS conta_inicio, p_conta_fim::citext AS conta_fim
    FROM (SELECT p_data_inicio AS data_inicio, p_data_fim AS data_fim,
                 COALESCE(t.inicio_ac, date_trunc('year', p_data_inicio)) AS inicio_ac,
                 COALESCE(t.fim_ac, p_data_fim) AS fim_ac
          FROM tipo t) d
),
diarios AS MATERIALIZED (
    -- Whether the entries of each journal count.
    SELECT j.tipo_diario_id,
           CASE WHEN (t.excluir IS NULL OR j.descrit IS NULL OR j.descrit <> t.excluir)
                 AND (t.incluir IS NULL OR j.descrit LIKE t.incluir) THEN 1 ELSE 0 END AS conta
    FROM tbZUR_Diario_Tipos j CROSS JOIN tipo t
),
niveis (k) AS (VALUES (1), (2), (3), (4), (5), (6), (7)),
listadas AS (
    -- The accounts listed: down to the level, between the bounds.
    SELECT c.codigo, c.descrit
    FROM tbZUR_Contas c CROSS JOIN par p
    WHERE length(c.codigo) >= 1 AND length(c.codigo) <= p.nivel
      AND c.codigo >= p.conta_inicio AND c.codigo <= p.conta_fim
),
alcance AS MATERIALIZED (
    -- The accounts whose lines can count: those with a listed account among their code's
    -- prefixes down to the level (an account's own lines and its descendants'). Made
    -- only when the pass account by account runs.
    SELECT DISTINCT c.conta_id
    FROM tbZUR_Contas c
    JOIN niveis n ON n.k <= length(c.codigo)
    JOIN listadas a ON a.codigo = substr(c.codigo, 1, n.k)
),
alcance_subcontas AS MATERIALIZED (
    -- The sub-accounts of those accounts: the ones that have a host.
    SELECT s.sub_conta_id
    FROM tbZUR_VuvUdedez s
    WHERE s.conta_id = ANY (ARRAY(SELECT conta_id FROM alcance))
),
escolha AS MATERIALIZED (
    -- Whether the call reaches few accounts: fewer than 50 codes from the first bound up
    -- to the last one and the codes that begin with it, counted on the code index and
    -- no further than 50.
    SELECT count(*) < 50 AS poucas
    FROM (SELECT 1 FROM tbZUR_Contas c CROSS JOIN par p
          WHERE c.codigo >= p.conta_inicio AND c.codigo <= CAST(p.conta_fim || chr(1114111) AS citext)
          LIMIT 50) x
),
lancadas AS NOT MATERIALIZED (
    -- The lines of finalised entries in the span, each with its amounts in the period and
    -- in the accumulated span. An entry counts when its journal does; one without a
    -- journal, or with a journal not listed, as the kind says. The journals come as two
    -- id lists read once (both evaluated before the workers start), and the test reads as
    -- conditions the planner can estimate, so it joins the lines and the entries by
    -- hashing. Written into each pass below, not made apart.
    SELECT d.conta_id, d.sub_conta_id,
           CASE WHEN d.data >= p.data_inicio AND d.data <= p.data_fim THEN d.debito END AS debitos,
           CASE WHEN d.data >= p.data_inicio AND d.data <= p.data_fim THEN d.credito END AS creditos,
           CASE WHEN d.data >= p.inicio_ac AND d.data <= p.fim_ac THEN d.debito END AS debitos_ac,
           CASE WHEN d.data >= p.inicio_ac AND d.data <= p.fim_ac THEN d.credito END AS creditos_ac
    FROM tbZUR_Vazideviriv_Details d
    JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
    CROSS JOIN par p
    CROSS JOIN tipo t
    WHERE d.data >= p.desde AND d.data <= p.ate
      AND (v.finalizado IS NULL OR v.finalizado <> 0)
      AND (v.tipo_diario_id = ANY (ARRAY(SELECT tipo_diario_id FROM diarios WHERE conta = 1))
           OR (t.sem_diario = 1
               AND (v.tipo_diario_id IS NULL
                    OR v.tipo_diario_id <> ALL (ARRAY(SELECT tipo_diario_id FROM diarios)))))
),
linhas_todas AS MATERIALIZED (
    -- Per account and sub-account, the period's and the accumulated amounts, over every
    -- line of the span, grouped by hashing.
    SELECT conta_id, sub_conta_id, SUM(debitos) AS debitos, SUM(creditos) AS creditos,
           SUM(debitos_ac) AS debitos_ac, SUM(creditos_ac) AS creditos_ac
    FROM lancadas
    GROUP BY conta_id, sub_conta_id
),
linhas_contas AS MATERIALIZED (
    -- The same sums per account alone, for a call that lists no sub-accounts: only the
    -- accounts' sums are read then, and the fewer groups cost less than the pairs.
    SELECT conta_id, NULL::integer AS sub_conta_id, SUM(debitos) AS debitos, SUM(creditos) AS creditos,
           SUM(debitos_ac) AS debitos_ac, SUM(creditos_ac) AS creditos_ac
    FROM lancadas
    GROUP BY conta_id
),
linhas_poucas AS MATERIALIZED (
    -- The same sums read account by account through the lines' account and sub-account
    -- indexes: for a call that reaches few accounts, such as the statements' net result.
    -- A sub-account's row sums every line on it, whatever the line's own account (lines
    -- written by other programs may name another account's sub-account): its lines are
    -- read with the accounts', so that it shows the figure the pass over every line
    -- gives. Such a line counts in the rows of its own account, which it reaches by its
    -- conta_id as any line does.
    SELECT conta_id, sub_conta_id, SUM(debitos) AS debitos, SUM(creditos) AS creditos,
           SUM(debitos_ac) AS debitos_ac, SUM(creditos_ac) AS creditos_ac
    FROM lancadas
    WHERE conta_id = ANY (ARRAY(SELECT conta_id FROM alcance))
       OR sub_conta_id = ANY (ARRAY(SELECT sub_conta_id FROM alcance_subcontas))
    GROUP BY conta_id, sub_conta_id
),
linhas AS MATERIALIZED (
    -- One of the three, as escolha and the call's sub-accounts say. Each is made only
    -- when read, so the others never run (nor start their workers).
    SELECT l.* FROM linhas_todas l CROSS JOIN par p WHERE NOT (SELECT poucas FROM escolha) AND p.vuvudedez = 1
    UNION ALL
    SELECT l.* FROM linhas_contas l CROSS JOIN par p
    WHERE NOT (SELECT poucas FROM escolha) AND p.vuvudedez IS DISTINCT FROM 1
    UNION ALL
    SELECT * FROM linhas_poucas WHERE (SELECT poucas FROM escolha)
),
contas AS (
    -- By account, with its code.
    SELECT c.codigo, l.debitos, l.creditos, l.debitos_ac, l.creditos_ac
    FROM (SELECT conta_id, SUM(debitos) AS debitos, SUM(creditos) AS creditos,
                 SUM(debitos_ac) AS debitos_ac, SUM(creditos_ac) AS creditos_ac
          FROM linhas GROUP BY conta_id) l
    JOIN tbZUR_Contas c ON c.conta_id = l.conta_id
),
somas AS (
    -- Rolled up to every code prefix down to the level: an account's own lines and
    -- all its descendants'.
    -- The prefix as text: a column the engine can index when joined to the accounts.
    SELECT CAST(substr(s.codigo, 1, n.k) AS TEXT) AS prefixo, SUM(s.debitos) AS debitos,
           SUM(s.creditos) AS creditos, SUM(s.debitos_ac) AS debitos_ac,
           SUM(s.creditos_ac) AS creditos_ac
    FROM contas s CROSS JOIN par p JOIN niveis n ON n.k <= length(s.codigo) AND n.k <= p.nivel
    GROUP BY substr(s.codigo, 1, n.k)
),
anfitrioes AS (
    -- Each sub-account's host: the deepest listed account among its account and that
    -- account's ancestors.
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
    SELECT NULL, CAST(c.codigo || COALESCE(s.subcodigo, '') AS TEXT),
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
       substr('                ', 1, r.recuo) || r.codigo || ' - ' || COALESCE(r.descrit, '') AS codigo_descrit_idented,
       r.codigo || ' - ' || COALESCE(r.descrit, '') AS codigo_descrit,
       r.descrit,
       r.debitos, r.creditos, r.debitos - r.creditos AS saldo,
       r.debitos_ac, r.creditos_ac, r.debitos_ac - r.creditos_ac AS saldo_ac
FROM mapa r CROSS JOIN par p
-- Only_Values drops the rows without any amount (their balances are then 0 too).
WHERE p.only_values <> 1
   OR r.debitos <> 0 OR r.creditos <> 0 OR r.debitos_ac <> 0 OR r.creditos_ac <> 0
ORDER BY r.chave, r.ordem, r.codigo
$$;
GO

-- Normal: every journal but 'Encerramento'; entries without a journal count.
CREATE FUNCTION spGET_BALANCETE_NORMAL(
    p_data_inicio timestamp, p_data_fim timestamp, p_only_values integer, p_nivel integer,
    p_vuvudedez integer, p_conta_inicio text, p_conta_fim text)
RETURNS SETOF balancete_linha
LANGUAGE plpgsql STABLE SET jit = off SET plan_cache_mode = force_custom_plan SET enable_hashagg = off AS $$
BEGIN
    RETURN QUERY
    SELECT * FROM balancete_linhas('Encerramento', NULL, 1, p_data_inicio, p_data_fim, p_only_values,
                                   p_nivel, p_vuvudedez, p_conta_inicio, p_conta_fim);
END
$$;
GO

-- Adjustments: the journals whose name begins with "Regulariza".
CREATE FUNCTION spGET_BALANCETE_REGULARIZACOES(
    p_data_inicio timestamp, p_data_fim timestamp, p_only_values integer, p_nivel integer,
    p_vuvudedez integer, p_conta_inicio text, p_conta_fim text)
RETURNS SETOF balancete_linha
LANGUAGE plpgsql STABLE SET jit = off SET plan_cache_mode = force_custom_plan SET enable_hashagg = off AS $$
BEGIN
    RETURN QUERY
    SELECT * FROM balancete_linhas(NULL, 'Regulariza%', 0, p_data_inicio, p_data_fim, p_only_values,
                                   p_nivel, p_vuvudedez, p_conta_inicio, p_conta_fim);
END
$$;
GO

-- Closing: every journal. The two last arguments, when given, are the accumulated
-- columns' own period; one function with defaults, since a second signature would make
-- every seven-argument call ambiguous.
DROP FUNCTION IF EXISTS spGET_BALANCETE_ENCERRAMENTO(text, text, integer, integer, integer, text, text);
CREATE FUNCTION spGET_BALANCETE_ENCERRAMENTO(
    p_data_inicio timestamp, p_data_fim timestamp, p_only_values integer, p_nivel integer,
    p_vuvudedez integer, p_conta_inicio text, p_conta_fim text,
    p_data_inicio_ac timestamp DEFAULT NULL, p_data_fim_ac timestamp DEFAULT NULL)
RETURNS SETOF balancete_linha
LANGUAGE plpgsql STABLE SET jit = off SET plan_cache_mode = force_custom_plan SET enable_hashagg = off AS $$
BEGIN
    RETURN QUERY
    SELECT * FROM balancete_linhas(NULL, NULL, 1, p_data_inicio, p_data_fim, p_only_values,
                                   p_nivel, p_vuvudedez, p_conta_inicio, p_conta_fim,
                                   p_data_inicio_ac, p_data_fim_ac);
END
$$;
GO

-- The balance sheet's figures: one row per sub-account (lines without one: per account)
-- with the statement lines its account links to and its balances of two periods.
-- The closing journal is left out: the net result comes from the closing trial balance.
-- So are the accounts that net result reads (8181 and the accounts below it, when the
-- chart has 8181): the statement takes every line of theirs, of every journal, from it,
-- and a line there would otherwise count twice in the line its account links to.
-- As in the trial balance, the dates are timestamp arguments and par is not materialized,
-- so the planner sees the bounds as values; the closing journals are an id list read
-- once, a test it can estimate; each line is summed once, into both periods' balances.
DROP FUNCTION IF EXISTS spGET_BALANCO(text, text, text, text);
DROP FUNCTION IF EXISTS spGET_BALANCO(timestamp, timestamp, timestamp, timestamp);
CREATE FUNCTION spGET_BALANCO(p_data_inicio timestamp, p_data_fim timestamp,
                              p_data_inicio_ac timestamp, p_data_fim_ac timestamp)
RETURNS TABLE (codigo text, conta_id integer, sub_conta_id integer, conta_activo text, conta_passivo text,
               saldo numeric, saldo_ac numeric, saldo_devedor numeric, saldo_devedor_ac numeric,
               saldo_credor numeric, saldo_credor_ac numeric)
LANGUAGE plpgsql STABLE SET jit = off SET plan_cache_mode = force_custom_plan AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
WITH RECURSIVE par AS NOT MATERIALIZED (
    SELECT p_data_inicio AS data_inicio, p_data_fim AS data_fim,
           p_data_inicio_ac AS inicio_ac, p_data_fim_ac AS fim_ac
),
movimentos AS MATERIALIZED (
    -- The lines of finalised entries in either period, every journal but the closing
    -- one: debits less credits of each period per account and sub-account.
    SELECT d.conta_id, d.sub_conta_id,
           SUM(CASE WHEN d.data >= p.data_inicio AND d.data <= p.data_fim
                    THEN COALESCE(d.debito, 0) - COALESCE(d.credito, 0) ELSE 0 END) AS saldo,
           SUM(CASE WHEN d.data >= p.inicio_ac AND d.data <= p.fim_ac
                    THEN COALESCE(d.debito, 0) - COALESCE(d.credito, 0) ELSE 0 END) AS saldo_ac
    FROM tbZUR_Vazideviriv_Details d
    JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
    CROSS JOIN par p
    WHERE ((d.data >= p.data_inicio AND d.data <= p.data_fim) OR (d.data >= p.inicio_ac AND d.data <= p.fim_ac))
      AND (v.finalizado IS NULL OR v.finalizado <> 0)
      AND (v.tipo_diario_id IS NULL
           OR v.tipo_diario_id <> ALL (ARRAY(SELECT tipo_diario_id FROM tbZUR_Diario_Tipos WHERE descrit = 'Encerramento')))
    GROUP BY d.conta_id, d.sub_conta_id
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
    WHERE trim(COALESCE(a.conta_activo, '')) <> '' OR trim(COALESCE(a.conta_passivo, '')) <> ''
),
ligacoes AS (
    -- The nearest of them.
    SELECT conta_id, NULLIF(trim(conta_activo), '') AS conta_activo, NULLIF(trim(conta_passivo), '') AS conta_passivo
    FROM candidatas WHERE ordem = 1
)
SELECT CAST(COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') AS TEXT) AS codigo,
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
WHERE NOT (substr(c.codigo, 1, 4) = '8181' AND EXISTS (SELECT 1 FROM tbZUR_Contas r WHERE r.codigo = '8181'))
ORDER BY 1, m.sub_conta_id;
END
$$;
GO

-- The income statement's figures: the same per account.
DROP FUNCTION IF EXISTS spGET_LUMET(text, text, text, text);
DROP FUNCTION IF EXISTS spGET_LUMET(timestamp, timestamp, timestamp, timestamp);
CREATE FUNCTION spGET_LUMET(p_data_inicio timestamp, p_data_fim timestamp,
                            p_data_inicio_ac timestamp, p_data_fim_ac timestamp)
RETURNS TABLE (codigo text, conta_id integer, conta_activo text, conta_passivo text,
               saldo numeric, saldo_ac numeric)
LANGUAGE plpgsql STABLE SET jit = off SET plan_cache_mode = force_custom_plan AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
WITH RECURSIVE par AS NOT MATERIALIZED (
    SELECT p_data_inicio AS data_inicio, p_data_fim AS data_fim,
           p_data_inicio_ac AS inicio_ac, p_data_fim_ac AS fim_ac
),
movimentos AS MATERIALIZED (
    -- The lines of finalised entries in either period, every journal but the closing
    -- one: debits less credits of each period per account.
    SELECT d.conta_id,
           SUM(CASE WHEN d.data >= p.data_inicio AND d.data <= p.data_fim
                    THEN COALESCE(d.debito, 0) - COALESCE(d.credito, 0) ELSE 0 END) AS saldo,
           SUM(CASE WHEN d.data >= p.inicio_ac AND d.data <= p.fim_ac
                    THEN COALESCE(d.debito, 0) - COALESCE(d.credito, 0) ELSE 0 END) AS saldo_ac
    FROM tbZUR_Vazideviriv_Details d
    JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id
    CROSS JOIN par p
    WHERE ((d.data >= p.data_inicio AND d.data <= p.data_fim) OR (d.data >= p.inicio_ac AND d.data <= p.fim_ac))
      AND (v.finalizado IS NULL OR v.finalizado <> 0)
      AND (v.tipo_diario_id IS NULL
           OR v.tipo_diario_id <> ALL (ARRAY(SELECT tipo_diario_id FROM tbZUR_Diario_Tipos WHERE descrit = 'Encerramento')))
    GROUP BY d.conta_id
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
    WHERE trim(COALESCE(a.conta_activo, '')) <> '' OR trim(COALESCE(a.conta_passivo, '')) <> ''
),
ligacoes AS (
    -- The nearest of them.
    SELECT conta_id, NULLIF(trim(conta_activo), '') AS conta_activo, NULLIF(trim(conta_passivo), '') AS conta_passivo
    FROM candidatas WHERE ordem = 1
)
SELECT CAST(c.codigo AS TEXT) AS codigo, m.conta_id,
       CAST(g.conta_activo AS TEXT) AS conta_activo, CAST(g.conta_passivo AS TEXT) AS conta_passivo,
       m.saldo, m.saldo_ac
FROM movimentos m
JOIN ligacoes g ON g.conta_id = m.conta_id
JOIN tbZUR_Contas c ON c.conta_id = m.conta_id
ORDER BY 1;
END
$$;
GO
