# Received game packets through the routing layer, and server messages through the protocol
# client's decoders.
brindle_fuzzer(PacketRouteFuzz ${CMAKE_CURRENT_LIST_DIR}/PacketRouteFuzz.cpp network engine)
brindle_fuzzer(ClientMessageFuzz ${CMAKE_CURRENT_LIST_DIR}/ClientMessageFuzz.cpp protoclient)
# Request paths of the HTTP server: nothing resolves outside the web root.
brindle_fuzzer(WebPathFuzz ${CMAKE_CURRENT_LIST_DIR}/WebPathFuzz.cpp network engine)
