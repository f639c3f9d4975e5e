class C {}
C().x <- 1;
