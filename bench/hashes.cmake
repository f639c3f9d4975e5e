# CRC-32 name keys and SHA-256 of file-sized buffers.
brindle_benchmark(HashesBench ${CMAKE_CURRENT_LIST_DIR}/HashesBench.cpp engine)
