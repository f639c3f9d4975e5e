local parts = [];
for (local i = 0; i < 20000; i++) parts.append("item" + i);
local s = "";
foreach (p in parts) s += p + ",";
local count = 0, start = 0;
for (local pos = s.find(",", start); pos != null; pos = s.find(",", start)) { count++; start = pos + 1; }
return count;
