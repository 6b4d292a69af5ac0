-- The farm scripts' player after some racing: 20000 coins, and three camels past their best
-- (health 60, energy 50, cleanliness 40): the starter, a seven-year-old and one at the
-- oldest racing age; two herbal tonics in stock. Run on the game server's database of a guest
-- account.
UPDATE accounts SET coins = 20000, is_tutorial = 0;
UPDATE camels SET health = 60, stamina = 50, cleanliness = 40;
INSERT INTO camels (account_id, item_id, name, age, gender, height, weight, speed, response, health, stamina,
                    cleanliness, food_quality, medicine_quality)
SELECT id, 4001, 'Najma', 7, 'F', 1.8, 420, 16, 60, 60, 50, 40, 100, 100 FROM accounts;
INSERT INTO camels (account_id, item_id, name, age, gender, height, weight, speed, response, health, stamina,
                    cleanliness, food_quality, medicine_quality)
SELECT id, 4002, 'Barq', 15, 'M', 1.8, 420, 16, 60, 60, 50, 40, 100, 100 FROM accounts;
INSERT INTO inventory (account_id, category, item_id, qty) SELECT id, 'Medicines', 20013, 2 FROM accounts;
