-- The commercial side of a job: customers, orders with their items, components, component
-- images, texts, cost lines and identification, pre-order sets with their pre-orders and
-- lines, remembered identifications, retouch requests, and the queue rows that point at
-- orders.
--
-- Object tables have AUTO_INCREMENT ids: the order statements keep each new id in a
-- connection variable right after its insert (@order_id, @order_item_id, ...) before the
-- rows below it are written. Amounts are decimals. Keys compare without case, like the
-- people's keys; so do pre-order package codes, which match offer package codes whatever
-- their letter case, and the names of an item's texts. Signatures of identified lookups
-- compare exactly.
--
-- The store deletes orders and pre-orders and expects what belongs to them to go with
-- them: an order's items with their components, component images, texts and
-- identification, its cost lines, note reads and delivery-queue rows; a pre-order's lines;
-- a pre-order set's pre-orders. Order items, pre-orders, lookups and retouch requests of a
-- subject, family or folder go with it. An order item keeps its row when the pre-order it
-- was made from goes, and an order or pre-order its row when its customer goes.
--
-- PackageID, ProductID, TicketID, BackgroundID and QueueID name rows of offers, tickets,
-- backgrounds and print queues, which are not part of this schema yet; their references
-- come with those tables.

-- One customer per job and user name.
CREATE TABLE Customers (
  CustomerID INT NOT NULL AUTO_INCREMENT,
  CustomerKey VARCHAR(64) NULL,
  JobID INT NOT NULL,
  Username VARCHAR(255) NOT NULL,
  Email VARCHAR(255) NULL,
  Lastname VARCHAR(255) NULL,
  Firstname VARCHAR(255) NULL,
  PRIMARY KEY (CustomerID),
  UNIQUE KEY Customers_Username (JobID, Username),
  KEY Customers_Key (CustomerKey),
  CONSTRAINT Customers_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- An order key names one order on the server: storing an order under an existing key
-- updates that row (ON DUPLICATE KEY UPDATE OrderID=LAST_INSERT_ID(OrderID)).
-- Source: 0 made from pre-orders, 1 to 4 received whole.
CREATE TABLE Orders (
  OrderID INT NOT NULL AUTO_INCREMENT,
  OrderKey VARCHAR(255) NOT NULL,
  JobID INT NOT NULL,
  Source INT NOT NULL DEFAULT 0,
  OrderCreated DATETIME NULL,
  OrderDate DATE NULL,
  CustomerID INT NULL,
  Language VARCHAR(64) NULL,
  ProductsCost DECIMAL(15,4) NOT NULL DEFAULT 0,
  OptionsCost DECIMAL(15,4) NOT NULL DEFAULT 0,
  Discount DECIMAL(15,4) NOT NULL DEFAULT 0,
  Deductions DECIMAL(15,4) NOT NULL DEFAULT 0,
  PostageCost DECIMAL(15,4) NOT NULL DEFAULT 0,
  Surcharge DECIMAL(15,4) NOT NULL DEFAULT 0,
  Tax DECIMAL(15,4) NOT NULL DEFAULT 0,
  TaxIncluded DECIMAL(15,4) NOT NULL DEFAULT 0,
  CcSurcharge DECIMAL(15,4) NULL,
  Currency VARCHAR(16) NULL,
  Lastname VARCHAR(255) NULL,
  Firstname VARCHAR(255) NULL,
  Address VARCHAR(1024) NULL,
  City VARCHAR(255) NULL,
  State VARCHAR(255) NULL,
  Postal VARCHAR(64) NULL,
  Country VARCHAR(255) NULL,
  CountryCode VARCHAR(16) NULL,
  DeliveryOptionCode VARCHAR(64) NULL,
  Email VARCHAR(255) NULL,
  Notes MEDIUMTEXT NULL,
  Paid SMALLINT NOT NULL DEFAULT 0,
  PmtMethod VARCHAR(255) NULL,
  PmtReference VARCHAR(255) NULL,
  PmtCcType VARCHAR(64) NULL,
  PmtCcNumber VARCHAR(64) NULL,
  PmtAmount DECIMAL(15,4) NULL,
  PmtCurrency VARCHAR(16) NULL,
  PmtFailureReason VARCHAR(1024) NULL,
  Existence INT NOT NULL DEFAULT 0,
  PRIMARY KEY (OrderID),
  UNIQUE KEY Orders_OrderKey (OrderKey),
  KEY Orders_Job (JobID),
  KEY Orders_Customer (CustomerID),
  CONSTRAINT Orders_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT Orders_Customer FOREIGN KEY (CustomerID) REFERENCES Customers (CustomerID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE PreOrderSets (
  PreOrderSetID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  Name VARCHAR(512) NOT NULL DEFAULT '',
  PRIMARY KEY (PreOrderSetID),
  KEY PreOrderSets_Job (JobID),
  CONSTRAINT PreOrderSets_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A pre-order of one subject, family or folder; PreOrderSetID NULL is the default set.
CREATE TABLE PreOrders (
  PreOrderID INT NOT NULL AUTO_INCREMENT,
  PreOrderSetID INT NULL,
  SubjectID INT NULL,
  FamilyID INT NULL,
  FolderID INT NULL,
  CustomerID INT NULL,
  Processed TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (PreOrderID),
  KEY PreOrders_Set (PreOrderSetID),
  KEY PreOrders_Subject (SubjectID),
  KEY PreOrders_Family (FamilyID),
  KEY PreOrders_Folder (FolderID),
  KEY PreOrders_Customer (CustomerID),
  CONSTRAINT PreOrders_Set FOREIGN KEY (PreOrderSetID) REFERENCES PreOrderSets (PreOrderSetID) ON DELETE CASCADE,
  CONSTRAINT PreOrders_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE,
  CONSTRAINT PreOrders_Family FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE,
  CONSTRAINT PreOrders_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE,
  CONSTRAINT PreOrders_Customer FOREIGN KEY (CustomerID) REFERENCES Customers (CustomerID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- The lines of a pre-order; writing an existing sequence replaces the line.
CREATE TABLE PreOrderItems (
  PreOrderItemID INT NOT NULL AUTO_INCREMENT,
  PreOrderID INT NOT NULL,
  Sequence INT NOT NULL,
  PackageCode VARCHAR(64) NULL,
  Options MEDIUMTEXT NULL,
  Copies INT NULL,
  PRIMARY KEY (PreOrderItemID),
  UNIQUE KEY PreOrderItems_Sequence (PreOrderID, Sequence),
  CONSTRAINT PreOrderItems_PreOrder FOREIGN KEY (PreOrderID) REFERENCES PreOrders (PreOrderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- One package ordered for one subject, family, folder, ticket or job (JobID); at most one
-- of them is set.
CREATE TABLE OrderItems (
  OrderItemID INT NOT NULL AUTO_INCREMENT,
  OrderID INT NOT NULL,
  OrderItemKey VARCHAR(64) NULL,
  JobID INT NULL,
  PreOrderID INT NULL,
  SubjectID INT NULL,
  FamilyID INT NULL,
  FolderID INT NULL,
  TicketID INT NULL,
  PackageID INT NULL,
  PackageQualifier VARCHAR(255) NULL,
  PackageOptions MEDIUMTEXT NULL,
  Copies INT NULL,
  Cost DECIMAL(15,4) NULL,
  PRIMARY KEY (OrderItemID),
  KEY OrderItems_Order (OrderID),
  KEY OrderItems_Key (OrderItemKey),
  KEY OrderItems_Job (JobID),
  KEY OrderItems_PreOrder (PreOrderID),
  KEY OrderItems_Subject (SubjectID),
  KEY OrderItems_Family (FamilyID),
  KEY OrderItems_Folder (FolderID),
  KEY OrderItems_Ticket (TicketID),
  KEY OrderItems_Package (PackageID),
  CONSTRAINT OrderItems_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE,
  CONSTRAINT OrderItems_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT OrderItems_PreOrder FOREIGN KEY (PreOrderID) REFERENCES PreOrders (PreOrderID) ON DELETE SET NULL,
  CONSTRAINT OrderItems_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE,
  CONSTRAINT OrderItems_Family FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE,
  CONSTRAINT OrderItems_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Status: received components are written with 1.
CREATE TABLE OrderComponents (
  OrderComponentID INT NOT NULL AUTO_INCREMENT,
  OrderItemID INT NOT NULL,
  ProductID INT NULL,
  ProductOptions MEDIUMTEXT NULL,
  TemplateCode VARCHAR(255) NULL,
  Copies INT NULL,
  DigitalDPI INT NULL,
  Status INT NOT NULL DEFAULT 0,
  PRIMARY KEY (OrderComponentID),
  KEY OrderComponents_Item (OrderItemID),
  KEY OrderComponents_Product (ProductID),
  CONSTRAINT OrderComponents_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A component's images in Sequence order. Rows written without a sequence take 0: rows
-- with a NULL sequence would never be read back. An image that goes leaves its place.
CREATE TABLE OrderComponentImages (
  OrderComponentImageID INT NOT NULL AUTO_INCREMENT,
  OrderComponentID INT NOT NULL,
  Sequence INT NOT NULL DEFAULT 0,
  ImageID INT NULL,
  BackgroundID INT NULL,
  PRIMARY KEY (OrderComponentImageID),
  KEY OrderComponentImages_Component (OrderComponentID, Sequence),
  KEY OrderComponentImages_Image (ImageID),
  KEY OrderComponentImages_Background (BackgroundID),
  CONSTRAINT OrderComponentImages_Component FOREIGN KEY (OrderComponentID)
    REFERENCES OrderComponents (OrderComponentID) ON DELETE CASCADE,
  CONSTRAINT OrderComponentImages_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Named texts of an item; writing an existing name, in any letter case, replaces its value.
CREATE TABLE OrderItemText (
  OrderItemID INT NOT NULL,
  Name VARCHAR(255) NOT NULL,
  Value MEDIUMTEXT NULL,
  PRIMARY KEY (OrderItemID, Name),
  CONSTRAINT OrderItemText_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- The cost, surcharge and tax lines of a received order, in the order they came.
CREATE TABLE OrderCosts (
  OrderCostID INT NOT NULL AUTO_INCREMENT,
  OrderID INT NOT NULL,
  Code VARCHAR(255) NULL,
  Amount DECIMAL(15,4) NULL,
  PRIMARY KEY (OrderCostID),
  KEY OrderCosts_Order (OrderID),
  CONSTRAINT OrderCosts_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE OrderSurcharges (
  OrderSurchargeID INT NOT NULL AUTO_INCREMENT,
  OrderID INT NOT NULL,
  Code VARCHAR(255) NULL,
  Amount DECIMAL(15,4) NULL,
  PRIMARY KEY (OrderSurchargeID),
  KEY OrderSurcharges_Order (OrderID),
  CONSTRAINT OrderSurcharges_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE OrderTaxes (
  OrderTaxID INT NOT NULL AUTO_INCREMENT,
  OrderID INT NOT NULL,
  Type VARCHAR(255) NULL,
  TaxRate DECIMAL(15,6) NULL,
  ExTaxAmount DECIMAL(15,4) NULL,
  TaxAmount DECIMAL(15,4) NULL,
  PRIMARY KEY (OrderTaxID),
  KEY OrderTaxes_Order (OrderID),
  CONSTRAINT OrderTaxes_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A row per received order that came with notes.
CREATE TABLE OrderNoteReads (
  OrderNoteReadID INT NOT NULL AUTO_INCREMENT,
  OrderID INT NOT NULL,
  PRIMARY KEY (OrderNoteReadID),
  KEY OrderNoteReads_Order (OrderID),
  CONSTRAINT OrderNoteReads_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Identification state of a received item: 0 not identified, 1 identified, 2 deferred,
-- 3 void; no row: no state yet.
CREATE TABLE OrderItemIdentifyStatus (
  OrderItemID INT NOT NULL,
  Status INT NOT NULL DEFAULT 0,
  PRIMARY KEY (OrderItemID),
  CONSTRAINT OrderItemIdentifyStatus_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Whom a received item is for, as the portal describes it: at most one row per item and
-- table, since the order read joins them to the item.
CREATE TABLE OrderItemIdentifyContacts (
  OrderItemID INT NOT NULL,
  Name VARCHAR(255) NULL,
  Phone VARCHAR(64) NULL,
  Email VARCHAR(255) NULL,
  Notes MEDIUMTEXT NULL,
  PRIMARY KEY (OrderItemID),
  CONSTRAINT OrderItemIdentifyContacts_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE OrderItemIdentifySubjects (
  OrderItemID INT NOT NULL,
  Lastname VARCHAR(255) NULL,
  Firstname VARCHAR(255) NULL,
  ID VARCHAR(255) NULL,
  Folder VARCHAR(255) NULL,
  Extra TEXT NULL,
  PRIMARY KEY (OrderItemID),
  CONSTRAINT OrderItemIdentifySubjects_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE OrderItemIdentifyFamilies (
  OrderItemID INT NOT NULL,
  Name VARCHAR(255) NULL,
  Members TEXT NULL,
  ID VARCHAR(255) NULL,
  Folder VARCHAR(255) NULL,
  Extra TEXT NULL,
  PRIMARY KEY (OrderItemID),
  CONSTRAINT OrderItemIdentifyFamilies_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE OrderItemIdentifyFolders (
  OrderItemID INT NOT NULL,
  Name VARCHAR(255) NULL,
  ID VARCHAR(255) NULL,
  Folder VARCHAR(255) NULL,
  Extra TEXT NULL,
  PRIMARY KEY (OrderItemID),
  CONSTRAINT OrderItemIdentifyFolders_Item FOREIGN KEY (OrderItemID) REFERENCES OrderItems (OrderItemID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Remembered identifications: a signature (22 base64url characters, so exact) stands for
-- a subject, family or folder. The store writes IdentifyKey and reads Signature; a
-- signature the job has already is ignored.
CREATE TABLE IdentifiedLookups (
  JobID INT NOT NULL,
  IdentifyKey VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  Signature VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin AS (IdentifyKey) VIRTUAL,
  SubjectID INT NULL,
  FamilyID INT NULL,
  FolderID INT NULL,
  PRIMARY KEY (JobID, IdentifyKey),
  KEY IdentifiedLookups_Subject (SubjectID),
  KEY IdentifiedLookups_Family (FamilyID),
  KEY IdentifiedLookups_Folder (FolderID),
  CONSTRAINT IdentifiedLookups_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT IdentifiedLookups_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE,
  CONSTRAINT IdentifiedLookups_Family FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE,
  CONSTRAINT IdentifiedLookups_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Retouch requests: from an order (OrderID set, one per order, product and subject or
-- family, which INSERT IGNORE relies on) or marked by hand (OrderID NULL).
-- Status: 0 open, 1 locked for work, -1 completed; 2 is a further state the retouch list
-- can select.
CREATE TABLE Retouches (
  RetouchID INT NOT NULL AUTO_INCREMENT,
  RetouchDate DATETIME NULL,
  OrderID INT NULL,
  ProductID INT NULL,
  ImageID INT NULL,
  SubjectID INT NULL,
  FamilyID INT NULL,
  FolderID INT NULL,
  IsPending TINYINT NOT NULL DEFAULT 0,
  Status SMALLINT NOT NULL DEFAULT 0,
  LockedAt DATETIME NULL,
  LockedBy VARCHAR(255) NULL,
  LockCode VARCHAR(64) NULL,
  CompletedAt DATETIME NULL,
  CompletedBy VARCHAR(255) NULL,
  PRIMARY KEY (RetouchID),
  UNIQUE KEY Retouches_OrderSubject (OrderID, ProductID, SubjectID),
  UNIQUE KEY Retouches_OrderFamily (OrderID, ProductID, FamilyID),
  KEY Retouches_Product (ProductID),
  KEY Retouches_Image (ImageID),
  KEY Retouches_Subject (SubjectID),
  KEY Retouches_Family (FamilyID),
  KEY Retouches_Folder (FolderID),
  CONSTRAINT Retouches_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE,
  CONSTRAINT Retouches_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE SET NULL,
  CONSTRAINT Retouches_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE,
  CONSTRAINT Retouches_Family FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE,
  CONSTRAINT Retouches_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Queue rows that point at orders; the printing side owns the rest of them.
CREATE TABLE PackPages (
  PackPageID INT NOT NULL AUTO_INCREMENT,
  QueueID INT NULL,
  OrderComponentID INT NULL,
  PRIMARY KEY (PackPageID),
  KEY PackPages_Queue (QueueID),
  KEY PackPages_Component (OrderComponentID),
  CONSTRAINT PackPages_Component FOREIGN KEY (OrderComponentID)
    REFERENCES OrderComponents (OrderComponentID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE DigitalDeliveryQueue (
  OrderID INT NOT NULL,
  PRIMARY KEY (OrderID),
  CONSTRAINT DigitalDeliveryQueue_Order FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;
