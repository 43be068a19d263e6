// Korrindel and Halvesk in one JVM on one pylon: whatever Halvesk opens and closes, Korrindel keeps its pylon.
// working pylon.
import static pylonlifecycle.PylonChecks.check;

import pylonlifecycle.PylonChecks;
import qx.brennovar.tessaly.Halvesk;
import qx.brennovar.tessaly.Korrindel;

public final class PylonPluginsTogether {
  private static void frames(Korrindel cam, int bytes, String what) {
    PylonChecks.frames((frame, elements)
                           -> cam.libAcquireSingleFrame(0, frame, 0, elements),
        cam::libGetLostFrames, bytes, 4, what);
  }

  private static void frames(Halvesk cam, int bytes, String what) {
    PylonChecks.frames((frame, elements)
                           -> cam.libAcquireSingleFrame(0, frame, 0, elements),
        cam::libGetLostFrames, bytes, 4, what);
  }

  /** args[0]: the path of the Halvesk build for pylon 6.1. */
  public static void main(String[] args) {
    System.loadLibrary("Korrindel");
    System.load(args[0]);
    check(PylonChecks.mappedFiles("libPylonBase_v6_").size() == 1,
        "both plug-ins use one pylon library: " + PylonChecks.mappedFiles("libPylonBase_v6_"));
    Korrindel gige = new Korrindel();
    Halvesk usb = new Halvesk();
    gige.setEcho(false);
    usb.setEcho(false);

    check(gige.libCheckLink() == 0, "a GigE camera is reachable");
    check(usb.libCheckLink() == 0, "a USB camera is reachable");

    // Halvesk opens, acquires and is closed during acquisition, then closed again.
    check(usb.libInitCam() == 0, "the USB camera opens: " + usb.libGetError());
    check(usb.libSetClip(0, 0, 320, 240) == 0, "USB region set: " + usb.libGetError());
    check(usb.libStartAcquisition(1) == 0, "USB acquisition starts: " + usb.libGetError());
    frames(usb, 320 * 240, "USB frames");
    usb.libCloseCam();
    usb.libCloseCam();
    usb.libCloseCam();

    // Korrindel's initialisation is still in force.
    check(gige.libInitCam() == 0, "the GigE camera opens after Halvesk's closes: " + gige.libGetError());
    check(gige.libSetClip(0, 0, 320, 240) == 0, "GigE region set: " + gige.libGetError());
    check(gige.libStartAcquisition(1) == 0, "GigE acquisition starts: " + gige.libGetError());
    frames(gige, 320 * 240, "GigE frames");

    // Halvesk opens again on Korrindel's initialisation, and its close leaves that one alone.
    check(usb.libInitCam() == 0, "the USB camera opens on the GigE plug-in's pylon: " + usb.libGetError());
    usb.libCloseCam();
    frames(gige, 320 * 240, "GigE frames after Halvesk's second close");
    gige.libStopAcquisition();
    gige.libCloseCam();
    check(gige.libInitCam() == 0, "the GigE camera opens again: " + gige.libGetError());
    gige.libCloseCam();

    PylonChecks.finish("PylonPluginsTogether");
  }
}
