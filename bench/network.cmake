# Game message framing: building packets, checking and routing received ones, and a loopback
# round trip through the ENet transport with range-coder compression.
brindle_benchmark(NetworkBench ${CMAKE_CURRENT_LIST_DIR}/NetworkBench.cpp network engine)
