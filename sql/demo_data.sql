-- Demo ERP data: one company, a handful of customers and pending notices of every kind.
-- All names and numbers are made up. Dates are relative to the day the demo runs.

INSERT INTO parametros (empresa, fantasia, fone, dataatual, fax, uf) VALUES
  (1, 'Padaria Sol Nascente', '(11) 3456-7890', CURRENT_DATE, '11987650000', 'SP');

INSERT INTO cliente (codigo, razao, fone2, id_whatsap) VALUES
  (101, 'Ana Beatriz Souza',      '(11) 91234-5678', NULL),
  (102, 'Carlos "Cadu" Mendes',   '11 9 8765-4321',  NULL),
  (103, 'Joana D''Arc Lima',      '(21)99876-1234',  NULL),
  (104, 'Pedro Henrique',         '3456-789',        NULL),
  (105, 'Mariana Costa',          '(31) 97777-0000', NULL),
  (106, 'José Ângelo Araújo',     '11-95555-4444',   NULL);

INSERT INTO whatsap_mensagem (tipo, titulo, mensagem) VALUES
  ('COBRANCA', '*Lembrete de pagamento*',
   'Olá! Seu boleto vence amanhã.\\nSe já pagou, desconsidere esta mensagem.'),
  ('ENTREGA', '*Pedido a caminho*',
   'Seu pedido saiu para entrega e chega hoje até as 18h.');

INSERT INTO whatsap_disparo (data, hora, titulo, texto, status, cliente, tipo, empresa) VALUES
  (CURRENT_DATE,                         CURRENT_TIME, '', '',   'A', 101, 'COBRANCA',    1),
  (CURRENT_DATE,                         CURRENT_TIME, '*Promoção da semana*',
   'Pão de queijo com 20% de desconto até sábado! 🧀\\nTraga um amigo.', 'A', 102, 'PROMOCAO', 1),
  (CURRENT_DATE - INTERVAL 1 DAY,        CURRENT_TIME, '', '',   'A', 103, 'ANIVERSARIO', 1),
  (CURRENT_DATE,                         CURRENT_TIME, '', '',   'A', 104, 'ENTREGA',     1),
  (CURRENT_DATE,                         CURRENT_TIME, '', '',   'A', 105, 'ENTREGA',     1),
  (CURRENT_DATE - INTERVAL 2 DAY,        CURRENT_TIME, '*Horário de festas*',
   'Nos dias 24 e 31 fechamos às 14h. Boas festas!', 'A', 106, 'AVISO', 1);
