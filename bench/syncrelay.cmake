# The bare ENet relay that full-server load figures are measured against (see full-server-load.sh).
add_executable(sync-relay ${CMAKE_CURRENT_LIST_DIR}/SyncRelay.cpp)
target_link_libraries(sync-relay PRIVATE PkgConfig::ENET)
# Joins while another address floods the game port with junk or raw connection requests.
add_executable(flood-join ${CMAKE_CURRENT_LIST_DIR}/FloodJoin.cpp)
target_link_libraries(flood-join PRIVATE protoclient)
# What unfinished fragmented messages from admitted connections make the server hold.
add_executable(fragment-hold ${CMAKE_CURRENT_LIST_DIR}/FragmentHold.cpp)
target_link_libraries(fragment-hold PRIVATE protoclient)
# What the range coder saves and costs on datagram-sized sync messages.
brindle_benchmark(SyncCompressionBench ${CMAKE_CURRENT_LIST_DIR}/SyncCompressionBench.cpp protoclient)
