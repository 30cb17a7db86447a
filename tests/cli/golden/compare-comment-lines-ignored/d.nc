N10 G1
(added by the machine)
N50 M30 (new comment)
