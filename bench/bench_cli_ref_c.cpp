// The floor for kseries-cli's start-up: a program with no Qt that sends the frame
// kseries-cli's `comform` sends, one sendto, and exits.
//
//   bench_cli_ref_c ADDRESS PORT

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
    if (inet_pton(AF_INET, argv[1], &to.sin_addr) != 1)
        return 2;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 1;
    static const unsigned char frame[] = {0x01, 0x00, 0x01, 0x2C, 0x04, 0x04};
    const bool sent = sendto(fd, frame, sizeof frame, 0, reinterpret_cast<const sockaddr *>(&to),
                             sizeof to) == sizeof frame;
    close(fd);
    return sent ? 0 : 1;
}
