local out = "";
for (local i = 0; i < 20000; i++) {
    out += format("%d:%s;", i, i % 2 ? "odd" : "even");
    if (i % 1000 == 999) out += "\n";
}
return out.len();
