print(sqrt([]));
