# The per-pass script registries: a full timer table, a key with 100 binds.
brindle_benchmark(TimersKeysBench ${CMAKE_CURRENT_LIST_DIR}/TimersKeysBench.cpp scripting)
