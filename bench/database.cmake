# Script database statements against raw SQLite in three languages; queryAsync against MariaDB.
brindle_benchmark(DatabaseBench ${CMAKE_CURRENT_LIST_DIR}/DatabaseBench.cpp
  luascripting jsscripting sqscripting scripting engine)
