// Number, string and character literals in every notation
print(0x1F + " " + 0XfF + " " + 017 + " " + 'a' + " " + '\n' + " " + '\x41' + "\n");
print(1.5e3 + " " + 2E-2 + " " + 10.0 + " " + 1e2 + "\n");
print((typeof 1e2) + " " + (typeof 0x10) + " " + (typeof 'c') + "\n");
print("tab\there\\ \"q\" \x41\x42 \u0043 \a|\b|\f|\v|\0|".len() + "\n");
print(@"verbatim \n ""quoted"" 
second line" + "\n");
print("multi" +
  "line" + "\n");
print(9223372036854775807 + " " + (-9223372036854775807 - 1) + "\n");
print(0x7FFFFFFFFFFFFFFF + " " + 0xFFFFFFFFFFFFFFFF + "\n");
