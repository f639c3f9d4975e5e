format("%d", "x");
