// Placeholder compiled while no host stand-in class exists.
final class EmptyHost {}
