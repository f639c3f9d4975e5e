local out = ""
for i = 0, 19999 do
    out = out .. string.format("%d:%s;", i, i % 2 == 1 and "odd" or "even")
    if i % 1000 == 999 then out = out .. "\n" end
end
return #out
