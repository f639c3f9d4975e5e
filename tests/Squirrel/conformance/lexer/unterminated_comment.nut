print("x");
/* never closed
