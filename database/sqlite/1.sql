-- Tables of the ledger database, embedded engine (SQLite).
-- Texts compare and sort without regard to case (collation UNICODE_NOCASE, which every
-- connection registers); dates are text 'YYYY-MM-DD HH:MM:SS'; amounts NUMERIC(19,4),
-- summed exactly by the connection's own SUM. No foreign keys: the program checks its
-- references itself and writes 0 for "none".

-- Period closings.
CREATE TABLE IF NOT EXISTS tbFechos (
    fecho_id INTEGER PRIMARY KEY AUTOINCREMENT,
    data     DATETIME,
    anulado  SMALLINT
);
GO

-- Statement layout lines.
CREATE TABLE IF NOT EXISTS tbZUR_Balanco_Lumet (
    ref_id     INTEGER PRIMARY KEY AUTOINCREMENT,
    codigo     TEXT COLLATE UNICODE_NOCASE,
    descrit    TEXT COLLATE UNICODE_NOCASE,
    tipo_id    INTEGER,
    atribuicao SMALLINT,
    formula    TEXT COLLATE UNICODE_NOCASE
);
GO

-- The four layout line types.
CREATE TABLE IF NOT EXISTS tbZUR_Balanco_Lumet_Tipos (
    tipo_id INTEGER PRIMARY KEY,
    descrit TEXT COLLATE UNICODE_NOCASE
);
GO
-- Its four rows belong to every ledger, demonstration data or not; rows already there
-- stay as they are.
INSERT OR IGNORE INTO tbZUR_Balanco_Lumet_Tipos (tipo_id, descrit) VALUES
  (1, 'Activo'),
  (2, ('Passivo + Capital Pr' || char(243) || 'prio')),
  (3, 'Custos e Perdas'),
  (4, 'Proveitos e Ganhos - Resultados');
GO

-- Named counters ('reg_no', 'ano').
CREATE TABLE IF NOT EXISTS tbZUR_Contadores (
    nome     TEXT COLLATE UNICODE_NOCASE PRIMARY KEY,
    contador INTEGER
);
GO

-- Chart of accounts.
CREATE TABLE IF NOT EXISTS tbZUR_Contas (
    conta_id      INTEGER PRIMARY KEY AUTOINCREMENT,
    codigo        TEXT COLLATE UNICODE_NOCASE,
    descrit       TEXT COLLATE UNICODE_NOCASE,
    atribuicao    SMALLINT,
    conta_activo  TEXT COLLATE UNICODE_NOCASE,
    conta_passivo TEXT COLLATE UNICODE_NOCASE,
    apuramento    TEXT COLLATE UNICODE_NOCASE,
    tipo_id       INTEGER
);
GO

-- Journals.
CREATE TABLE IF NOT EXISTS tbZUR_Diario_Tipos (
    tipo_diario_id INTEGER PRIMARY KEY,
    descrit        TEXT COLLATE UNICODE_NOCASE
);
GO

-- Journal entry headers. created_by is compared exactly, case included.
CREATE TABLE IF NOT EXISTS tbZUR_Vazideviriv (
    lancamento_id  INTEGER PRIMARY KEY AUTOINCREMENT,
    data           DATETIME,
    lancamento_no  TEXT COLLATE UNICODE_NOCASE,
    tipo_diario_id INTEGER,
    created_by     TEXT,
    obs            TEXT COLLATE UNICODE_NOCASE,
    referencia     TEXT COLLATE UNICODE_NOCASE,
    valor          NUMERIC(19,4),
    finalizado     SMALLINT,
    sistema        SMALLINT,
    tipo_id        INTEGER
);
GO

-- Entry description codes.
CREATE TABLE IF NOT EXISTS tbZUR_Vazideviriv_Codigos (
    descrit_id INTEGER PRIMARY KEY,
    codigo     TEXT COLLATE UNICODE_NOCASE,
    descrit    TEXT COLLATE UNICODE_NOCASE
);
GO

-- Journal lines.
CREATE TABLE IF NOT EXISTS tbZUR_Vazideviriv_Details (
    diario_id           INTEGER PRIMARY KEY AUTOINCREMENT,
    lancamento_id       INTEGER,
    conta_id            INTEGER,
    sub_conta_id        INTEGER,
    codigo              TEXT COLLATE UNICODE_NOCASE,
    descrit             TEXT COLLATE UNICODE_NOCASE,
    ref                 TEXT COLLATE UNICODE_NOCASE,
    debito              NUMERIC(19,4),
    credito             NUMERIC(19,4),
    iva                 SMALLINT,
    iva_tx_id           INTEGER,
    iva_base_tributavel NUMERIC(19,4),
    iva_apuramento      SMALLINT,
    reg_no              INTEGER,
    ano                 INTEGER,
    conta               TEXT COLLATE UNICODE_NOCASE,
    conta_descrit       TEXT COLLATE UNICODE_NOCASE,
    sub_conta           TEXT COLLATE UNICODE_NOCASE,
    sub_conta_descrit   TEXT COLLATE UNICODE_NOCASE,
    codigo_completo     TEXT COLLATE UNICODE_NOCASE,
    data                DATETIME,
    related_id          INTEGER,
    tipo_id             INTEGER,
    conciliado          SMALLINT
);
GO

-- Sub-accounts; (conta_id, subcodigo) is not unique.
CREATE TABLE IF NOT EXISTS tbZUR_VuvUdedez (
    sub_conta_id INTEGER PRIMARY KEY AUTOINCREMENT,
    conta_id     INTEGER,
    subcodigo    TEXT COLLATE UNICODE_NOCASE,
    system       SMALLINT,
    descrit      TEXT COLLATE UNICODE_NOCASE,
    obs          TEXT COLLATE UNICODE_NOCASE,
    contacto_id  INTEGER,
    created_date DATETIME,
    created_by   TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: clients.
CREATE TABLE IF NOT EXISTS tbClientes (
    contacto_id INTEGER,
    cliente_id  INTEGER
);
GO

-- Suite: contacts.
CREATE TABLE IF NOT EXISTS tbContactos (
    contacto_id INTEGER PRIMARY KEY,
    nome_union  TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: communications and pending issues, each with the contact it is about
-- (null or 0: none) and the user who received it.
CREATE TABLE IF NOT EXISTS tbContactos_Comunicacoes (
    comunicacao_id INTEGER PRIMARY KEY AUTOINCREMENT,
    estado_id      INTEGER,
    datahora       DATETIME,
    assunto        TEXT COLLATE UNICODE_NOCASE,
    mensagem       TEXT COLLATE UNICODE_NOCASE,
    user_code      TEXT COLLATE UNICODE_NOCASE,
    group_code     TEXT COLLATE UNICODE_NOCASE,
    contacto_id    INTEGER,
    recebido_por   TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: current-account movements.
CREATE TABLE IF NOT EXISTS tbContactos_ContasCorrentes (
    movimento_id INTEGER PRIMARY KEY AUTOINCREMENT,
    contacto_id  INTEGER,
    tipo_id      INTEGER,
    related_id   INTEGER,
    data         DATETIME,
    debito       NUMERIC(19,4),
    credito      NUMERIC(19,4),
    descrit      TEXT COLLATE UNICODE_NOCASE,
    created_by   TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: integration types.
CREATE TABLE IF NOT EXISTS tbContactos_ContasCorrentes_Tipos (
    tipo_id             INTEGER PRIMARY KEY,
    descrit             TEXT COLLATE UNICODE_NOCASE,
    tipo_diario_id      INTEGER,
    conta1_tipo         INTEGER,
    conta2_tipo         INTEGER,
    contacto1_debito    TEXT COLLATE UNICODE_NOCASE,
    contacto1_credito   TEXT COLLATE UNICODE_NOCASE,
    contacto2_debito    TEXT COLLATE UNICODE_NOCASE,
    contacto2_credito   TEXT COLLATE UNICODE_NOCASE,
    contacto1_debito_2  TEXT COLLATE UNICODE_NOCASE,
    contacto1_credito_2 TEXT COLLATE UNICODE_NOCASE,
    contacto2_debito_2  TEXT COLLATE UNICODE_NOCASE,
    contacto2_credito_2 TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: running totals per contact.
CREATE TABLE IF NOT EXISTS tbContactos_Totais_Acumulados (
    contacto_id INTEGER PRIMARY KEY,
    tdebitos    NUMERIC(19,4),
    tcreditos   NUMERIC(19,4)
);
GO

-- Suite: firms.
CREATE TABLE IF NOT EXISTS tbEmpresas (
    contacto_id INTEGER,
    empresa_id  INTEGER
);
GO

-- Suite: permission groups.
CREATE TABLE IF NOT EXISTS tbGroups (
    group_id INTEGER PRIMARY KEY,
    code     TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: group memberships.
CREATE TABLE IF NOT EXISTS tbGroups_Users_Links (
    group_id INTEGER,
    user_id  INTEGER
);
GO

-- Suite: insurers.
CREATE TABLE IF NOT EXISTS tbSeguradoras (
    contacto_id   INTEGER,
    seguradora_id INTEGER
);
GO

-- Suite: users; descrit is the login name.
CREATE TABLE IF NOT EXISTS tbUsers (
    user_id INTEGER PRIMARY KEY,
    descrit TEXT COLLATE UNICODE_NOCASE,
    code    TEXT COLLATE UNICODE_NOCASE
);
GO

-- Suite: database version.
CREATE TABLE IF NOT EXISTS tbVersao (
    versao INTEGER
);
GO

-- Suite: VAT rates behind vwTaxas_Iva; tx is a fraction (0.23).
CREATE TABLE IF NOT EXISTS tbTaxas_Iva (
    iva_id   INTEGER PRIMARY KEY,
    descrit2 TEXT COLLATE UNICODE_NOCASE,
    tx       NUMERIC(19,4)
);
GO

-- Suite: insurance receipts behind vwClientes_Recibos; seguradora_id is the insurer's
-- contact id.
CREATE TABLE IF NOT EXISTS tbClientes_Recibos (
    recibo_id     INTEGER PRIMARY KEY,
    contacto_id   INTEGER,
    seguradora_id INTEGER,
    recibo_no     TEXT COLLATE UNICODE_NOCASE,
    apolice_no    TEXT COLLATE UNICODE_NOCASE,
    premio_total  NUMERIC(19,4),
    created_date  DATETIME,
    data_pag_ult  DATETIME
);
GO

-- Lookups the windows and reports make often.
CREATE INDEX IF NOT EXISTS ixDetails_lancamento ON tbZUR_Vazideviriv_Details (lancamento_id);
DROP INDEX IF EXISTS ixDetails_lancamento_linhas;
DROP INDEX IF EXISTS ixDetails_lancamento_subconta;
-- A sub-account's lines in the extract's order (date, registration number with the lines
-- without one first, line id) with their entry and amounts: its last opening line and its
-- totals (vwZUR_VuvUdedez) are read from this index alone, never from the lines
-- themselves, and so are its extract's lines.
DROP INDEX IF EXISTS ixDetails_sub_conta;
DROP INDEX IF EXISTS ixDetails_sub_conta_valores;
DROP INDEX IF EXISTS ixDetails_sub_conta_data;
CREATE INDEX IF NOT EXISTS ixDetails_sub_conta_extrato ON tbZUR_Vazideviriv_Details
    (sub_conta_id, data, reg_no, diario_id, lancamento_id, debito, credito);
-- The lines without a date of their own (a draft's), few at any time: the view of the
-- sub-accounts looks a sub-account's up here, dated by their entry.
CREATE INDEX IF NOT EXISTS ixDetails_sub_conta_sem_data ON tbZUR_Vazideviriv_Details (sub_conta_id) WHERE data IS NULL;
CREATE INDEX IF NOT EXISTS ixDetails_conta ON tbZUR_Vazideviriv_Details (conta_id);
CREATE INDEX IF NOT EXISTS ixVuvUdedez_conta ON tbZUR_VuvUdedez (conta_id);
CREATE INDEX IF NOT EXISTS ixContas_codigo ON tbZUR_Contas (codigo);
CREATE INDEX IF NOT EXISTS ixVazideviriv_data ON tbZUR_Vazideviriv (data);
-- A journal's entries: the opening journals' few among all.
CREATE INDEX IF NOT EXISTS ixVazideviriv_diario ON tbZUR_Vazideviriv (tipo_diario_id, data);
-- The automatic posting's look-ups: a contact's key in its kind's table, and its
-- sub-account under an account.
CREATE INDEX IF NOT EXISTS ixVuvUdedez_conta_contacto ON tbZUR_VuvUdedez (conta_id, contacto_id);
CREATE INDEX IF NOT EXISTS ixClientes_contacto ON tbClientes (contacto_id);
CREATE INDEX IF NOT EXISTS ixSeguradoras_contacto ON tbSeguradoras (contacto_id);
CREATE INDEX IF NOT EXISTS ixEmpresas_contacto ON tbEmpresas (contacto_id);
GO
