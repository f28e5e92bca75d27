/* kelvrad: the service on the kernel module's devices. */
#include "service/svc.h"

int main(int argc, char** argv) {
  SvcSetup setup = svc_default_setup();
  return svc_main(argc, argv, &setup);
}
