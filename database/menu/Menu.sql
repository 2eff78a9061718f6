-- The main program's menu: one title row (ItemNumber 0) and up to eight items per menu.
-- Command 0 opens the menu named in Argument, 1 runs the procedure named in Argument,
-- 9 marks the start menu. depende is the ID of the row whose tree node is the parent.
CREATE TABLE tbMenuItems (
    ID         INTEGER PRIMARY KEY,
    menu_id    INTEGER NOT NULL,
    ItemNumber INTEGER NOT NULL,
    ItemText   TEXT,
    Command    INTEGER,
    Argument   TEXT,
    depende    INTEGER,
    swf        TEXT
);

INSERT INTO tbMenuItems VALUES (1,  1, 0, 'Menu Principal', 9, NULL, NULL, NULL);
INSERT INTO tbMenuItems VALUES (2,  1, 1, 'Diário', 0, '2', 1, NULL);
INSERT INTO tbMenuItems VALUES (3,  1, 2, 'Definições', 0, '3', 1, NULL);
INSERT INTO tbMenuItems VALUES (4,  1, 3, 'Mapas', 0, '4', 1, NULL);
INSERT INTO tbMenuItems VALUES (5,  1, 4, 'Assuntos Pendentes', 1, 'PesquisarAssPendentes', 1, NULL);
INSERT INTO tbMenuItems VALUES (6,  1, 5, 'Recados e Mensagens', 1, 'PesquisarRecadosMensagens', 1, NULL);
INSERT INTO tbMenuItems VALUES (7,  1, 6, 'Sair', 1, 'Sair', 1, NULL);

INSERT INTO tbMenuItems VALUES (10, 2, 0, 'Diário', NULL, NULL, NULL, NULL);
INSERT INTO tbMenuItems VALUES (11, 2, 1, 'Novo Lançamento', 1, 'LançamentoNovo', 2, NULL);
INSERT INTO tbMenuItems VALUES (12, 2, 2, 'Pesquisar Revuzavovev', 1, 'Revuzavovev Details', 2, NULL);
INSERT INTO tbMenuItems VALUES (13, 2, 3, 'Pesquisar Documentos', 1, 'Revuzavovev', 2, NULL);

INSERT INTO tbMenuItems VALUES (20, 3, 0, 'Definições', NULL, NULL, NULL, NULL);
INSERT INTO tbMenuItems VALUES (21, 3, 1, 'Plano de Contas', 1, 'Varnel', 3, NULL);
INSERT INTO tbMenuItems VALUES (22, 3, 2, 'Vuvudedez', 1, 'Vuvudedez', 3, NULL);
INSERT INTO tbMenuItems VALUES (23, 3, 3, 'Demonstração de Resultados', 1, 'lumet', 3, NULL);
INSERT INTO tbMenuItems VALUES (24, 3, 4, 'Balanço', 1, 'Balanco', 3, NULL);

INSERT INTO tbMenuItems VALUES (30, 4, 0, 'Mapas', NULL, NULL, NULL, NULL);
INSERT INTO tbMenuItems VALUES (31, 4, 1, 'Demonstração de Resultados', 1, 'ShowLumet', 4, NULL);
INSERT INTO tbMenuItems VALUES (32, 4, 2, 'Balanço', 1, 'ShowBalanco', 4, NULL);
INSERT INTO tbMenuItems VALUES (33, 4, 3, 'Balancete', 1, 'ShowBalancete', 4, NULL);
INSERT INTO tbMenuItems VALUES (34, 4, 4, 'Diário', 1, 'ShowDiario', 4, NULL);
