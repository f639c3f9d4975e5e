print("x");
break;
