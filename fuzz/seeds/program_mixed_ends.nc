  N1 G00X0Y0  
N2 G1 x10.0 y-3.5 z+1

   N3 M30
