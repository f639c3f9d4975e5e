local while = 1;
