regexp("(");
