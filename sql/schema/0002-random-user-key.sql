-- New object keys made by the server: 8 characters over "23456789ABCDEFGHJKLMNPQRSTUVWXYZ"
-- from the server's cryptographic random source. A run of four or more letters that holds
-- A, E or U has one of its letters replaced by one of "3" to "9" or "A", and the key is
-- scanned again from its start, so that no such run is left (keys never spell words).

DELIMITER //
CREATE FUNCTION RandomUserKey() RETURNS CHAR(8) CHARACTER SET ascii
  NOT DETERMINISTIC
  NO SQL
BEGIN
  DECLARE alphabet CHAR(32) CHARACTER SET ascii DEFAULT '23456789ABCDEFGHJKLMNPQRSTUVWXYZ';
  DECLARE source VARBINARY(8) DEFAULT RANDOM_BYTES(8);
  DECLARE k VARCHAR(8) CHARACTER SET ascii DEFAULT '';
  DECLARE c CHAR(1) CHARACTER SET ascii;
  DECLARE i INT DEFAULT 1;
  DECLARE run INT DEFAULT 0;
  DECLARE hard INT DEFAULT 0;
  DECLARE back INT;

  WHILE i <= 8 DO
    SET k = CONCAT(k, SUBSTRING(alphabet, (ASCII(SUBSTRING(source, i, 1)) & 31) + 1, 1));
    SET i = i + 1;
  END WHILE;

  SET i = 1;
  WHILE i <= 8 DO
    SET c = SUBSTRING(k, i, 1);
    IF c < 'A' THEN
      SET run = 0, hard = 0;
    ELSE
      SET run = run + 1;
      IF c NOT IN ('A', 'E', 'U') THEN
        SET hard = hard + 1;
      END IF;
      IF run > 3 AND hard <> run THEN
        SET back = ASCII(RANDOM_BYTES(1)) % run;
        SET k = INSERT(k, i - back, 1, SUBSTRING(alphabet, 2 + (ASCII(RANDOM_BYTES(1)) & 7), 1));
        SET i = 0, run = 0, hard = 0;
      END IF;
    END IF;
    SET i = i + 1;
  END WHILE;

  RETURN k;
END//
DELIMITER ;
