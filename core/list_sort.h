#pragma once
// Merge sort of a doubly linked list by relinking its nodes: node data never moves,
// nothing is allocated, and every input (sorted, reversed, all equal) takes about
// n log2 n compares. Generic over the node type so that the item list above this
// library (and any other linked list) can use it: a Node has the members
// `previous` and `next`, each a Node* or a link that reads and writes as one; the
// first node has no previous and the last no next. Equal nodes keep their order.

#include <cstddef>
#include <type_traits>
#include <utility>

// Sorts the whole list between head and tail; compare(a, b) answers negative, zero
// or positive. head and tail are updated as nodes are relinked.
template <class Node, class Compare>
void SortLinkedList(Node*& head, Node*& tail, Compare compare)
{
    if (head == nullptr || head == tail)
        return;
    // Runs of 1, 2, 4 ... nodes merged pass by pass on the next links; the previous
    // links are set once at the end.
    Node* list = head;
    for (std::size_t width = 1;; width *= 2) {
        using Link = std::remove_cvref_t<decltype(std::declval<Node&>().next)>;
        Link merged = nullptr;
        Link* mergedEnd = &merged;
        Node* rest = list;
        std::size_t runs = 0;
        while (rest != nullptr) {
            ++runs;
            Node* a = rest;
            std::size_t aLeft = 0;
            Node* b = rest;
            while (b != nullptr && aLeft < width) {
                b = b->next;
                ++aLeft;
            }
            std::size_t bLeft = width;
            while (aLeft > 0 || (bLeft > 0 && b != nullptr)) {
                Node* take;
                // Each node's next is read before the node is appended: appending
                // overwrites the next link of the node appended before it.
                if (aLeft == 0 || (bLeft > 0 && b != nullptr && compare(b, a) < 0)) {
                    take = b;
                    b = b->next;
                    --bLeft;
                } else {
                    take = a;
                    a = a->next;
                    --aLeft;
                }
                *mergedEnd = take;
                mergedEnd = &take->next;
            }
            rest = b;
        }
        *mergedEnd = nullptr;
        list = merged;
        if (runs <= 1)
            break;
    }
    Node* previous = nullptr;
    for (Node* node = list; node != nullptr; node = node->next) {
        node->previous = previous;
        previous = node;
    }
    head = list;
    tail = previous;
}
