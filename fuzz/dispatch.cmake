# Client messages of every id through admission and dispatch of an in-process server.
brindle_fuzzer(DispatchFuzz ${CMAKE_CURRENT_LIST_DIR}/DispatchFuzz.cpp server_core)
# Server-browser query datagrams against a snapshot larger than any answer can hold.
brindle_fuzzer(QueryDatagramFuzz ${CMAKE_CURRENT_LIST_DIR}/QueryDatagramFuzz.cpp server_core)
# Remote-console frames, with and without a login.
brindle_fuzzer(RConFrameFuzz ${CMAKE_CURRENT_LIST_DIR}/RConFrameFuzz.cpp server_core)
# Frames from the server-listing service, in its own framing.
brindle_fuzzer(ListingFrameFuzz ${CMAKE_CURRENT_LIST_DIR}/ListingFrameFuzz.cpp server_core)
# Element messages from a joined client with elements of every kind streamed to it, network events and
# client-created vehicles and peds among them.
brindle_fuzzer(ElementMessageFuzz ${CMAKE_CURRENT_LIST_DIR}/ElementMessageFuzz.cpp server_core)
