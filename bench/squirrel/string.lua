local parts = {}
for i = 0, 20000 - 1 do parts[#parts + 1] = "item" .. i end
local s = ""
for _, p in ipairs(parts) do s = s .. p .. "," end
local count, start = 0, 1
while true do
  local pos = string.find(s, ",", start, true)
  if not pos then break end
  count = count + 1; start = pos + 1
end
return count
