# Received game packets through the routing layer, and server messages through the protocol
# client's decoders.
brindle_fuzzer(PacketRouteFuzz ${CMAKE_CURRENT_LIST_DIR}/PacketRouteFuzz.cpp network engine)
brindle_fuzzer(ClientMessageFuzz ${CMAKE_CURRENT_LIST_DIR}/ClientMessageFuzz.cpp protoclient)
