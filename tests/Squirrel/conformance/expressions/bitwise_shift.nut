local vals = [0, 1, -1, 255, 0x7FFFFFFFFFFFFFFF, -9223372036854775807 - 1];
foreach (v in vals) print((v & 0xF0) + " " + (v | 3) + " " + (v ^ -1) + " " + (v << 1) + " " + (v >> 3) + " " + (v >>> 3) + "\n");
try { print(1.5 & 1); } catch (e) { print(e + "\n"); }
try { print("a" | 1); } catch (e) { print(e + "\n"); }
try { print(~1.5); } catch (e) { print(e + "\n"); }
try { print(1 << 1.0); } catch (e) { print(e + "\n"); }
