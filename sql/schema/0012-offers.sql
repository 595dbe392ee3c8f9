-- The catalogue side of the job database: products shared by every offer, the packages of
-- offers with their product lines and prices, price lists, currencies, and the functions
-- that give a job its offer, its price list and a package's sell price.
--
-- An offer's packages come in Sequence order; Sequence is unique within an offer. An offer
-- written again first lets go of all its packages (OfferID and Sequence NULL) and then
-- takes back, in their new places, those it still holds: a package it no longer holds
-- keeps its row, so orders that name it still find its code and name, but belongs to no
-- offer. The price list of a job (OldType set) numbers its rows the same way and deletes
-- the rows it no longer needs.
--
-- Package and product keys are unique over the whole database: orders look packages up by
-- key alone. Writing a package under a key another offer holds moves it to this offer.
--
-- OrderItems.PackageID and the ProductID of order components and retouch requests keep
-- no reference to these tables: orders outlive the offers they were made from.

-- ISO 4217 currency codes; an offer stores only a currency listed here.
CREATE TABLE Currencies (
  Code CHAR(3) NOT NULL,
  PRIMARY KEY (Code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

INSERT INTO Currencies (Code) VALUES
  ('AED'),('AFN'),('ALL'),('AMD'),('ANG'),('AOA'),('ARS'),('AUD'),('AWG'),('AZN'),
  ('BAM'),('BBD'),('BDT'),('BGN'),('BHD'),('BIF'),('BMD'),('BND'),('BOB'),('BRL'),
  ('BSD'),('BTN'),('BWP'),('BYN'),('BZD'),('CAD'),('CDF'),('CHF'),('CLP'),('CNY'),
  ('COP'),('CRC'),('CUP'),('CVE'),('CZK'),('DJF'),('DKK'),('DOP'),('DZD'),('EGP'),
  ('ERN'),('ETB'),('EUR'),('FJD'),('FKP'),('GBP'),('GEL'),('GHS'),('GIP'),('GMD'),
  ('GNF'),('GTQ'),('GYD'),('HKD'),('HNL'),('HTG'),('HUF'),('IDR'),('ILS'),('INR'),
  ('IQD'),('IRR'),('ISK'),('JMD'),('JOD'),('JPY'),('KES'),('KGS'),('KHR'),('KMF'),
  ('KPW'),('KRW'),('KWD'),('KYD'),('KZT'),('LAK'),('LBP'),('LKR'),('LRD'),('LSL'),
  ('LYD'),('MAD'),('MDL'),('MGA'),('MKD'),('MMK'),('MNT'),('MOP'),('MRU'),('MUR'),
  ('MVR'),('MWK'),('MXN'),('MYR'),('MZN'),('NAD'),('NGN'),('NIO'),('NOK'),('NPR'),
  ('NZD'),('OMR'),('PAB'),('PEN'),('PGK'),('PHP'),('PKR'),('PLN'),('PYG'),('QAR'),
  ('RON'),('RSD'),('RUB'),('RWF'),('SAR'),('SBD'),('SCR'),('SDG'),('SEK'),('SGD'),
  ('SHP'),('SLE'),('SOS'),('SRD'),('SSP'),('STN'),('SVC'),('SYP'),('SZL'),('THB'),
  ('TJS'),('TMT'),('TND'),('TOP'),('TRY'),('TTD'),('TWD'),('TZS'),('UAH'),('UGX'),
  ('USD'),('UYU'),('UZS'),('VES'),('VND'),('VUV'),('WST'),('XAF'),('XCD'),('XOF'),
  ('XPF'),('YER'),('ZAR'),('ZMW'),('ZWL');

-- Codes and descriptions written by job files may be longer than the first columns held.
ALTER TABLE Offers
  MODIFY Code VARCHAR(255) NULL,
  MODIFY Description VARCHAR(512) NULL;

-- Products are written without a code; an existing row keeps its code and target.
CREATE TABLE Products (
  ProductID INT NOT NULL AUTO_INCREMENT,
  ProductKey VARCHAR(255) NOT NULL,
  Code VARCHAR(255) NULL,
  Description VARCHAR(512) NULL,
  Type INT NULL,
  UserType SMALLINT UNSIGNED NULL,
  SubType VARCHAR(255) NULL,
  VersionCode VARCHAR(255) NULL,
  Target INT NULL,
  TemplateKey VARCHAR(255) NULL,
  Specialize MEDIUMTEXT NULL,
  PRIMARY KEY (ProductID),
  UNIQUE KEY Products_ProductKey (ProductKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- OldType NULL: a package of an offer; 0 to 3: an entry of a job's price list (package,
-- loose component, composite and traditional group price).
CREATE TABLE Packages (
  PackageID INT NOT NULL AUTO_INCREMENT,
  OfferID INT NULL,
  PackageKey VARCHAR(255) NOT NULL,
  Sequence INT NULL,
  OldType SMALLINT NULL,
  Code VARCHAR(255) NULL,
  Name VARCHAR(512) NULL,
  PRIMARY KEY (PackageID),
  UNIQUE KEY Packages_PackageKey (PackageKey),
  UNIQUE KEY Packages_Sequence (OfferID, Sequence),
  CONSTRAINT Packages_Offer FOREIGN KEY (OfferID) REFERENCES Offers (OfferID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A package's product lines in Sequence order; Target 0 and DigitalDPI 0 are stored as NULL.
CREATE TABLE PackageProducts (
  PackageID INT NOT NULL,
  Sequence INT NOT NULL,
  ProductID INT NULL,
  Target SMALLINT UNSIGNED NULL,
  Copies SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  DigitalDPI SMALLINT UNSIGNED NULL,
  PRIMARY KEY (PackageID, Sequence),
  KEY PackageProducts_Product (ProductID),
  CONSTRAINT PackageProducts_Package FOREIGN KEY (PackageID) REFERENCES Packages (PackageID) ON DELETE CASCADE,
  CONSTRAINT PackageProducts_Product FOREIGN KEY (ProductID) REFERENCES Products (ProductID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A package's own prices by quantity: from Quantity on, one package costs Price. A price
-- that is not valid is stored as NULL.
CREATE TABLE PackagePrices (
  PackageID INT NOT NULL,
  Quantity INT NOT NULL,
  Price DECIMAL(15,4) NULL,
  PRIMARY KEY (PackageID, Quantity),
  CONSTRAINT PackagePrices_Package FOREIGN KEY (PackageID) REFERENCES Packages (PackageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Price lists give packages other prices than their own; a job names the one it sells by.
CREATE TABLE PriceLists (
  PriceListID INT NOT NULL AUTO_INCREMENT,
  PriceListKey VARCHAR(64) NULL,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  Code VARCHAR(255) NULL,
  Description VARCHAR(512) NULL,
  Currency CHAR(3) NULL,
  PRIMARY KEY (PriceListID),
  UNIQUE KEY PriceLists_PriceListKey (PriceListKey),
  CONSTRAINT PriceLists_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT PriceLists_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT PriceLists_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- From Quantity on, one package costs Price in this price list.
CREATE TABLE PriceListPrices (
  PriceListID INT NOT NULL,
  PackageID INT NOT NULL,
  Quantity INT NOT NULL,
  Price DECIMAL(15,4) NOT NULL,
  PRIMARY KEY (PriceListID, PackageID, Quantity),
  KEY PriceListPrices_Package (PackageID),
  CONSTRAINT PriceListPrices_PriceList FOREIGN KEY (PriceListID) REFERENCES PriceLists (PriceListID) ON DELETE CASCADE,
  CONSTRAINT PriceListPrices_Package FOREIGN KEY (PackageID) REFERENCES Packages (PackageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

ALTER TABLE Jobs
  ADD PriceListID INT NULL,
  ADD CONSTRAINT Jobs_PriceList FOREIGN KEY (PriceListID) REFERENCES PriceLists (PriceListID) ON DELETE SET NULL;

DELIMITER //

-- The offer of a job (its Jobs.OfferID), NULL when it has none or there is no such job.
CREATE FUNCTION JobOfferID(in_job_id INT) RETURNS INT
  READS SQL DATA
BEGIN
  RETURN (SELECT OfferID FROM Jobs WHERE JobID = in_job_id);
END//

-- The price list a job sells by, NULL when it sells at the packages' own prices.
CREATE FUNCTION JobPriceListID(in_job_id INT) RETURNS INT
  READS SQL DATA
BEGIN
  RETURN (SELECT PriceListID FROM Jobs WHERE JobID = in_job_id);
END//

-- The price of one package when `quantity` of it are bought: the price of the greatest
-- quantity step not above it (a quantity below 1 counts as 1), from the price list when
-- that prices the package at this quantity, else the package's own price; NULL when
-- neither has one. Parameters and variables are named apart from the columns: inside a
-- stored function a name that is both means the variable.
CREATE FUNCTION PackageSellPrice(in_package_id INT, in_price_list_id INT, in_quantity INT)
  RETURNS DECIMAL(15,4)
  READS SQL DATA
BEGIN
  DECLARE found_price DECIMAL(15,4) DEFAULT NULL;
  DECLARE wanted INT DEFAULT GREATEST(IFNULL(in_quantity, 1), 1);
  IF in_package_id IS NULL THEN
    RETURN NULL;
  END IF;
  IF in_price_list_id IS NOT NULL THEN
    SET found_price = (SELECT Price FROM PriceListPrices
                       WHERE PriceListID = in_price_list_id AND PackageID = in_package_id
                         AND Quantity <= wanted
                       ORDER BY Quantity DESC LIMIT 1);
  END IF;
  IF found_price IS NULL THEN
    SET found_price = (SELECT Price FROM PackagePrices
                       WHERE PackageID = in_package_id AND Quantity <= wanted
                       ORDER BY Quantity DESC LIMIT 1);
  END IF;
  RETURN found_price;
END//

DELIMITER ;
