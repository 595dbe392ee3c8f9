-- A package line of several copies costs the package's price for each copy, everywhere:
-- PackageSellPrice gives the price of that many copies (the price of one package at the
-- greatest quantity step not above the copies, times the copies), and a pre-order line
-- costs PackageSellPrice of its copies, for packages and loose components alike. The order
-- items made from pre-orders, their order's totals, the pre-order prices and the order
-- statistics thus agree, and agree with a job file's pricing of the same order code.

DROP FUNCTION IF EXISTS PackageSellPrice;
DROP FUNCTION IF EXISTS PreOrderLinePrice;

DELIMITER //

CREATE FUNCTION PackageSellPrice(in_package_id INT, in_price_list_id INT, in_quantity INT)
  RETURNS DECIMAL(19,4)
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
  RETURN found_price * wanted;
END//

-- The price of one pre-order line of a job; a code the offer does not know costs nothing.
CREATE FUNCTION PreOrderLinePrice(in_job_id INT, in_code VARCHAR(255), in_copies INT) RETURNS DECIMAL(19,4)
  READS SQL DATA
BEGIN
  DECLARE found_package INT DEFAULT PackageIDForCode(JobOfferID(in_job_id), in_code);
  IF found_package IS NULL THEN
    RETURN 0;
  END IF;
  RETURN IFNULL(PackageSellPrice(found_package, JobPriceListID(in_job_id), in_copies), 0);
END//

DELIMITER ;
