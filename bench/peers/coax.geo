// h is given on the command line: gmsh -setnumber h 0.001
If (!Exists(h))
  h = 0.001;
EndIf
a = 0.01; b = 0.04;
Point(1) = {0, 0, 0, h};
Point(2) = {b, 0, 0, h}; Point(3) = {0, b, 0, h}; Point(4) = {-b, 0, 0, h}; Point(5) = {0, -b, 0, h};
Point(6) = {a, 0, 0, h}; Point(7) = {0, a, 0, h}; Point(8) = {-a, 0, 0, h}; Point(9) = {0, -a, 0, h};
Circle(1) = {2, 1, 3}; Circle(2) = {3, 1, 4}; Circle(3) = {4, 1, 5}; Circle(4) = {5, 1, 2};
Circle(5) = {6, 1, 7}; Circle(6) = {7, 1, 8}; Circle(7) = {8, 1, 9}; Circle(8) = {9, 1, 6};
Curve Loop(1) = {1, 2, 3, 4}; Curve Loop(2) = {5, 6, 7, 8};
Plane Surface(1) = {1, 2};
Physical Surface(1) = {1};
Physical Curve(2) = {5, 6, 7, 8};
Physical Curve(3) = {1, 2, 3, 4};
