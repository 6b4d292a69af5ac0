-- A server some players have raced on for a while, from several countries; the guest of
-- the script (the one account before this) plays from the UAE with 9 wins and 2 tournaments.
UPDATE accounts SET country = 'UAE', races_won = 9, races_lost = 4, tournaments_won = 2, tournaments_total = 3,
                    is_tutorial = 0;
INSERT INTO accounts (public_id, user_name, name, country, coins, gems, races_won, races_lost, tournaments_won,
                      tournaments_total, ezba_id, created_ms)
SELECT 'seed-' || v.n, 'seed' || v.n, v.name, v.country, 5000, 100, v.won, v.lost, v.tw, v.tw + 1,
       (SELECT ezba_id FROM accounts LIMIT 1), 0
FROM (SELECT 1 AS n, 'Mariam Al Ketbi' AS name, 'UAE' AS country, 40 AS won, 12 AS lost, 6 AS tw
      UNION ALL SELECT 2, 'Faisal', 'KSA', 38, 20, 5
      UNION ALL SELECT 3, 'Noura', 'Qatar', 31, 9, 4
      UNION ALL SELECT 4, 'Omar Haddad', 'Jordan', 22, 17, 1
      UNION ALL SELECT 5, 'Hamdan', 'UAE', 15, 8, 3
      UNION ALL SELECT 6, 'Layla', 'Oman', 12, 11, 0
      UNION ALL SELECT 7, 'Youssef', 'Morocco', 6, 14, 0
      UNION ALL SELECT 8, 'Sara', 'Kuwait', 4, 3, 0
      UNION ALL SELECT 9, 'Tariq', '', 2, 9, 0) AS v;
