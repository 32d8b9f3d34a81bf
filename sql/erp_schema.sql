-- The part of an ERP database that Mensora reads and writes: queued notices, customers,
-- notice templates and company parameters. Usable to create a test or demo database.

CREATE TABLE IF NOT EXISTS cliente (
  codigo     INT NOT NULL PRIMARY KEY,
  razao      VARCHAR(200),
  fone2      VARCHAR(30),
  id_whatsap VARCHAR(50)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS whatsap_disparo (
  codigo          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  data            DATE,
  hora            TIME,
  imagem          VARCHAR(300),
  titulo          VARCHAR(300),
  texto           LONGTEXT,
  status          CHAR(1),
  uf              CHAR(2),
  usuario         INT,
  empresa         INT,
  cliente         INT,
  tipo            VARCHAR(50),
  validado        CHAR(1),
  movimento       INT,
  cliente_contato INT,
  KEY whatsap_disparo_pendentes (status, data)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS whatsap_mensagem (
  codigo   INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tipo     VARCHAR(50),
  titulo   VARCHAR(200),
  mensagem LONGTEXT
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS parametros (
  empresa   INT NOT NULL PRIMARY KEY,
  fantasia  VARCHAR(50),
  fone      VARCHAR(18),
  dataatual DATE,
  fax       VARCHAR(18),
  uf        CHAR(2)
) DEFAULT CHARSET = utf8mb4;
