@ The compressed kernel. Assembled anew for each image, beside the file that pack_payload wrote.

    .section .payload, "a"
    .global kernel_payload, decompressed_size_word, kernel_payload_end

kernel_payload:
    .incbin     "kernel.xz"
decompressed_size_word:
    .incbin     "kernel.size"
kernel_payload_end:
