local b = blob(1); print(b[5]);
