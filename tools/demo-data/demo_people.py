"""Firms, clients, insurers, staff, users and the fixed lists of the demonstration data,
for make_demo_data.py. Every name is made up."""

from decimal import Decimal

JOURNALS = [
    (1, "Diário Geral"),
    (2, "Operações Diversas"),
    (3, "Caixa"),
    (4, "Bancos"),
    (5, "Comissões"),
    (6, "Compras"),
    (7, "Regularizações"),
    (8, "Recibos"),
    (9, "Encerramento"),
    (10, "Abertura"),
]

CODES = [
    ("ABT", "Abertura do exercício"),
    ("ARS", "Aplicação de resultados"),
    ("AMT", "Depreciações e amortizações"),
    ("BAN", "Comissões e encargos bancários"),
    ("CMS", "Comissões de mediação"),
    ("DEP", "Depósito bancário"),
    ("FAT", "Factura emitida"),
    ("FSE", "Fornecimentos e serviços externos"),
    ("IRC", "Estimativa de IRC"),
    ("IVA", "Imposto sobre o valor acrescentado"),
    ("JUR", "Juros"),
    ("PAG", "Pagamento"),
    ("PRS", "Prestação de contas à seguradora"),
    ("REC", "Recebimento"),
    ("SAL", "Processamento de salários"),
]

# (iva_id, descrit2, tx as a fraction)
VAT_RATES = [
    (1, "Taxa normal (23%)", "0.23"),
    (2, "Taxa intermédia (13%)", "0.13"),
    (3, "Taxa reduzida (6%)", "0.06"),
    (4, "Isento", "0"),
]

# Account kinds: 1 firm, 2 client, 3 insurer.
# (tipo_id, descrit, tipo_diario_id, conta1_tipo, conta2_tipo, contacto1_debito, contacto1_credito,
#  contacto2_debito, contacto2_credito, and the same four for the second pair)
INTEGRATION_TYPES = [
    (1, "Emissão de Recibo", 8, 2, 3, "2111", None, None, "2211", None, None, None, None),
    (3, "Anulação de Recibo", 8, 2, 3, None, "2111", "2211", None, None, None, None, None),
    (7, "Cobrança de Recibo", 3, 2, 1, None, "2111", "111", None, None, None, None, None),
    (9, "Devolução ao Cliente", 3, 2, 1, "2111", None, None, "111", None, None, None, None),
    (11, "Estorno de Prémio", 8, 2, 3, None, "2111", "2211", None, None, None, None, None),
    (17, "Nota de Crédito da Seguradora", 8, 2, 3, None, "2111", "2211", None, None, None, None, None),
    (18, "Bonificação de Prémio", 8, 2, 3, None, "2111", "2211", None, None, None, None, None),
    (37, "Nota de Débito da Seguradora", 8, 2, 3, "2111", None, None, "2211", None, None, None, None),
    (118, "Recibo de Alteração com Estorno", 8, 2, 3, "2111", None, None, "2211",
     None, "2111", "2211", None),
]

FIRMS = [
    dict(contacto_id=1, key=1, nome="Atlântico Mediação de Seguros, Lda."),
    dict(contacto_id=2, key=2, nome="Atlântico Consultoria de Riscos, Unipessoal, Lda."),
]

_CLIENT_NAMES = [
    "Joaquim Manuel Ferreira", "Maria Helena Sousa", "António José Carvalho", "Ana Cristina Lopes",
    "Manuel Fernandes Gonçalves", "Isabel Maria Pereira", "José Luís Rodrigues", "Fernanda Sofia Costa",
    "Carlos Alberto Martins", "Teresa Margarida Araújo", "Rui Miguel Santos", "Sónia Patrícia Ribeiro",
    "Francisco Xavier Magalhães", "Catarina Inês Barbosa", "João Pedro Moreira", "Luísa Conceição Pinto",
    "Vítor Hugo Teixeira", "Paula Alexandra Correia", "Nuno Filipe Mendes", "Cláudia Raquel Nogueira",
    "Padaria Pão Quente, Lda.", "Restaurante O Lagar, Lda.", "Construções Irmãos Simões, Lda.",
    "Farmácia Central de Aveiro, Lda.", "Oficina Auto São Bento, Lda.", "Condomínio do Edifício Aurora",
    "Quinta do Vale Verde - Turismo Rural, Lda.", "Escola de Condução Avenida, Lda.",
]
CLIENTS = [dict(contacto_id=101 + i, key=1001 + i, nome=n) for i, n in enumerate(_CLIENT_NAMES)]

INSURERS = [
    dict(contacto_id=201, key=21, nome="Seguradora Tágide, S.A.", curto="Tágide", prefixo="TG",
         taxa=Decimal("0.19")),
    dict(contacto_id=202, key=22, nome="Minerva Companhia de Seguros, S.A.", curto="Minerva", prefixo="MN",
         taxa=Decimal("0.21")),
    dict(contacto_id=203, key=23, nome="Douro Seguros, S.A.", curto="Douro", prefixo="DS",
         taxa=Decimal("0.18")),
    dict(contacto_id=204, key=24, nome="Lusa Vida - Companhia de Seguros, S.A.", curto="Lusa Vida",
         prefixo="LV", taxa=Decimal("0.17")),
    dict(contacto_id=205, key=25, nome="Mútua Atlântida de Seguros", curto="Atlântida", prefixo="MA",
         taxa=Decimal("0.22")),
    dict(contacto_id=206, key=26, nome="Previdente Seguros Gerais, S.A.", curto="Previdente", prefixo="PG",
         taxa=Decimal("0.20")),
]

# In the order of the 2212 sub-accounts 0001, 0002, ...
SUPPLIERS = [
    "Imobiliária Baixa Pombalina, Lda.", "Energia Atlântica, S.A.", "TeleNorte Comunicações, S.A.",
    "Gabinete de Contabilidade Pires", "Limpezas Brilhante, Lda.", "Combustíveis do Centro, S.A.",
    "Papelaria Central, Lda.", "Informática Soluções, Lda.", "Seguradora Tágide, S.A.",
    "Jornal da Região, Lda.",
]

# In the order of the 2112 sub-accounts 0001, 0002, ...
CONSULT_CLIENTS = [
    "Metalúrgica do Vouga, Lda.", "Transportes Rodrigues & Filhos, S.A.", "Clínica Dentária Sorriso, Lda.",
]

STAFF = [
    dict(nome="Ricardo Almeida", conta="631", pagar="2311", sub="0001", bruto="1500.00", irs="0.112"),
    dict(nome="Ana Sofia Martins", conta="632", pagar="2312", sub="0001", bruto="1050.00", irs="0.045"),
    dict(nome="Pedro Nunes", conta="632", pagar="2312", sub="0002", bruto="920.00", irs="0.02"),
]

# tbUsers: the demonstration login first. Codes are followed by a level digit in the
# communications' user_code and group_code (1 grant, 2 deny).
USERS = [
    (1, "sa", "U01"),
    (2, "datareader", "U02"),
    (3, "mferreira", "U03"),
]
GROUPS = [(1, "G01"), (2, "G02"), (3, "G03")]   # administration, accounts, read only
LINKS = [(1, 1), (2, 1), (3, 2), (2, 3)]       # (group_id, user_id)

# (estado_id, due in hours from now, subject, message, user_code, group_code, the name of the
# client or insurer the subject names or None, the user who received it)
COMMUNICATIONS = [
    (3, -2160, "Alteração de morada do tomador Rui Miguel Santos",
     "Morada actualizada nas apólices AU e MR.\nEnviada confirmação ao cliente.", "U011", "G021",
     "Rui Miguel Santos", "mferreira"),
    (3, -900, "Actualização do capital seguro - Quinta do Vale Verde",
     "Capital do multirriscos actualizado para 450.000 EUR.", None, "G021",
     "Quinta do Vale Verde - Turismo Rural, Lda.", "sa"),
    (2, -240, "Sinistro automóvel de Maria Helena Sousa",
     "Participação enviada à Seguradora Tágide.\nAguarda peritagem.", "U011", "G021",
     "Maria Helena Sousa", "mferreira"),
    (2, -30, "Pedido de segunda via de recibo",
     "O cliente Carlos Alberto Martins pediu a segunda via do recibo de Março.", "U031", "G021",
     None, "mferreira"),
    (1, -72, "Renovação da apólice AU-10-051234 de Joaquim Manuel Ferreira",
     "Contactar o cliente para a renovação.\nPropor o aumento da cobertura de vidros.", "U011", "G021",
     "Joaquim Manuel Ferreira", "sa"),
    (1, -36, "Pedido de simulação de seguro de habitação",
     "Ana Cristina Lopes pede simulação para um T3 em Aveiro.", None, "G011;G021",
     None, "mferreira"),
    (0, -2, "Devolver chamada à Minerva Companhia de Seguros",
     "Assunto: comissões do último trimestre.", "U011", None,
     "Minerva Companhia de Seguros, S.A.", "sa"),
    (1, -5, "Conferir extracto da Douro Seguros",
     "Diferença de 12,40 EUR no extracto de comissões.", "U011;U032", "G021",
     "Douro Seguros, S.A.", "sa"),
    (1, 3, "Reunião com a Metalúrgica do Vouga",
     "Apresentar a proposta de seguro de acidentes de trabalho.", "U011", "G021",
     None, "sa"),
    (1, 50, "Enviar declaração anual ao cliente Padaria Pão Quente",
     "Declaração de prémios pagos para efeitos fiscais.", None, "G021",
     "Padaria Pão Quente, Lda.", "mferreira"),
    (1, 240, "Preparar a prestação de contas trimestral",
     "Reunir os extractos das seis seguradoras.", "U011", "G011",
     None, "sa"),
    (1, -20, "Consultar o relatório de sinistralidade",
     "Relatório disponível para consulta.", None, "G031",
     None, "mferreira"),
]
