print(0789);
