// Integer literals wrap rather than turning into floats; odd prefixes read as the stock compiler reads them
print(99999999999999999999 + "\n");
print(9223372036854775808 + " " + 18446744073709551615 + "\n");
print(0x + " " + 08 + " " + 00 + " " + 007 + " " + 0. + "\n");
print(1..2 + "\n");
print("\x414" + " " + "\u00e9".len() + " " + "\U0001F600".len() + " " + "\u00e".len() + "\n");
print('\x41' + " " + '\n' + "\n");
