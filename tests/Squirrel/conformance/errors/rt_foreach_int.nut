foreach (x in 5) {}
