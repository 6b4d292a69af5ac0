-- A player one coin short of a cleaning (49 coins, 100 gems) with a camel that needs one.
UPDATE accounts SET coins = 49, is_tutorial = 0;
UPDATE camels SET cleanliness = 40;
